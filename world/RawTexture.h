// Raw texture files: headerless RGB, width x height pixels of three bytes,
// row after row; the first file row becomes texture row 0.
#pragma once

#include <GL/gl.h>

#include <string>

// Builds a mipmapped texture from the file and leaves it bound. Returns 0,
// after a "failed to open " line, when the file cannot be opened. A short
// file loads with the rest of the image black; a longer one has its tail
// ignored.
GLuint loadRawTexture(const std::string& path, int width, int height);

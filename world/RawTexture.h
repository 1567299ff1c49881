// Raw texture files: headerless RGB, width x height pixels of three bytes,
// row after row; the first file row becomes texture row 0.
#pragma once

#include <GL/gl.h>

#include <string>

// Builds a mipmapped texture from the file and leaves it bound. Returns 0,
// after a "failed to open " line on standard output, when the file cannot be
// opened or is not a regular file (a FIFO, device, socket or folder), so a
// stray name never blocks start-up. A file of the wrong length still loads
// what it holds, the rest black or the tail ignored, and one line on
// standard error says so.
GLuint loadRawTexture(const std::string& path, int width, int height);

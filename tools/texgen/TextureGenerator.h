// Procedural textures for the world: a document page, a tiling ground and the
// six faces of the sky box. Every texture is a headerless RGB byte array, row
// after row, whose first row becomes texture row t = 0; the same bytes come out
// on every run, so the files can be regenerated as a build step.
#pragma once

#include "world/SkyBoxGeometry.h"
#include "world/TextureFiles.h"

#include <string>
#include <vector>

constexpr int bytesPerPixel = 3;
constexpr int documentSize = documentTextureFile.side;
constexpr int groundSize = groundTextureFile.side;
constexpr int skyFaceSize = skyFaceTextureFiles[0].side;  // all six alike

struct Direction {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Display values, 0..1 per channel.
struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// Row 0 is the top of the page, column 0 its left edge.
std::vector<unsigned char> makeDocumentTexture();

// Grass and earth that repeat seamlessly in both directions.
std::vector<unsigned char> makeGroundTexture();

// size x size texels, each the sky seen along skyFaceDirection().
std::vector<unsigned char> makeSkyFace(SkyFace face, int size = skyFaceSize);

// The sky seen along a direction (any length but zero; y is up): one function
// for the whole sphere, so faces computed from it meet without seams.
Colour skyColour(double dx, double dy, double dz);

// Unit direction from the eye through the centre of texel (column, row) of a
// face, as the sky box quads are drawn.
Direction skyFaceDirection(SkyFace face, int column, int row, int size = skyFaceSize);

// Unit direction toward the sun, which sits where light 0 shines from.
Direction sunDirection();

// Writes the bytes as they are; false when the file cannot be written whole.
bool writeRawFile(const std::string& path, const std::vector<unsigned char>& pixels);

// The sky box's geometry: one quad for each face of a cube of half-size 1
// around the eye, each corner with its texture coordinate. The renderer draws
// these quads, the texture generator paints each face to suit them, and the
// tests check both against them. Plain numbers, no GL, so the generator can
// use them too.
#pragma once

// In the order the sky box files are listed; the value indexes skyQuads.
enum class SkyFace { PosX, PosY, PosZ, NegX, NegY, NegZ };
constexpr int skyFaceCount = 6;

struct SkyCorner {
    float s, t;     // texture coordinate
    float x, y, z;  // corner of the unit cube
};

// Texture coordinates stop short of the edges so no border texel bleeds in.
constexpr float skyTexLow = 0.001f;
constexpr float skyTexHigh = 0.999f;

// Each face's quad in drawing order, indexed by SkyFace.
// clang-format off
constexpr SkyCorner skyQuads[skyFaceCount][4] = {
    // PosX
    {{skyTexLow, skyTexHigh, 1, -1, 1},
     {skyTexLow, skyTexLow, 1, 1, 1},
     {skyTexHigh, skyTexLow, 1, 1, -1},
     {skyTexHigh, skyTexHigh, 1, -1, -1}},
    // PosY
    {{skyTexLow, skyTexLow, -1, 1, -1},
     {skyTexLow, skyTexHigh, -1, 1, 1},
     {skyTexHigh, skyTexHigh, 1, 1, 1},
     {skyTexHigh, skyTexLow, 1, 1, -1}},
    // PosZ
    {{skyTexHigh, skyTexHigh, 1, -1, 1},
     {skyTexHigh, skyTexLow, 1, 1, 1},
     {skyTexLow, skyTexLow, -1, 1, 1},
     {skyTexLow, skyTexHigh, -1, -1, 1}},
    // NegX
    {{skyTexHigh, skyTexHigh, -1, -1, 1},
     {skyTexHigh, skyTexLow, -1, 1, 1},
     {skyTexLow, skyTexLow, -1, 1, -1},
     {skyTexLow, skyTexHigh, -1, -1, -1}},
    // NegY
    {{skyTexLow, skyTexHigh, -1, -1, -1},
     {skyTexLow, skyTexLow, -1, -1, 1},
     {skyTexHigh, skyTexLow, 1, -1, 1},
     {skyTexHigh, skyTexHigh, 1, -1, -1}},
    // NegZ
    {{skyTexLow, skyTexHigh, 1, -1, -1},
     {skyTexLow, skyTexLow, 1, 1, -1},
     {skyTexHigh, skyTexLow, -1, 1, -1},
     {skyTexHigh, skyTexHigh, -1, -1, -1}},
};
// clang-format on

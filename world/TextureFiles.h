// The texture files the world reads from its working folder, with their
// sides: the one list the loader, the sky box and the texture generator read.
// Plain data, no GL, so the generator can use it too.
#pragma once

#include "world/SkyBoxGeometry.h"

struct TextureFile {
    const char* name;  // in the working folder
    int side;          // pixels; every texture is square
};

inline constexpr TextureFile documentTextureFile{"doc.raw", 512};
inline constexpr TextureFile groundTextureFile{"ground.raw", 512};
// Indexed by SkyFace, which is also the order they are read in.
inline constexpr TextureFile skyFaceTextureFiles[skyFaceCount] = {
    {"posX.raw", 1024}, {"posY.raw", 1024}, {"posZ.raw", 1024},
    {"negX.raw", 1024}, {"negY.raw", 1024}, {"negZ.raw", 1024},
};

#include "world/RawTexture.h"

#include <GL/glu.h>

#include <cstdio>
#include <iostream>
#include <vector>

GLuint loadRawTexture(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::cout << "failed to open " << path << std::endl;
        return 0;
    }
    if (width <= 0 || height <= 0) {
        std::fclose(file);
        return 0;
    }
    // Zero-filled, so a short file (or a directory, which opens but reads
    // nothing) leaves black pixels rather than uninitialised memory.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3, 0);
    std::size_t got = std::fread(pixels.data(), 1, pixels.size(), file);
    (void)got;  // the shortfall is zero-filled above
    std::fclose(file);

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return name;
}

// Raw texture loader: reads one headerless RGB file into a mipmapped texture.
#include "world/RawTexture.h"

#include "platform/Output.h"

#include <GL/glu.h>

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Opens `path` for reading if it is a regular file; -1 otherwise. Opening
// without blocking keeps a FIFO without a writer (or a terminal) from
// stopping start-up before the type check can refuse it.
int openRegularFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `size` bytes; returns how many arrived before the end of file.
std::size_t readUpTo(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// A surface that looks wrong should say why: one line for a file of the
// wrong length.
void reportLength(const std::string& path, std::size_t got, off_t fileSize, std::size_t expected) {
    if (got < expected)
        std::cerr << path << ": " << got << " of " << expected << " bytes; the rest is black"
                  << std::endl;
    else if (fileSize > static_cast<off_t>(expected))
        std::cerr << path << ": " << fileSize << " bytes, " << expected
                  << " expected; the tail is ignored" << std::endl;
}

}  // namespace

GLuint loadRawTexture(const std::string& path, int width, int height) {
    int fd = openRegularFile(path);
    if (fd < 0) {
        standardOutputLine("failed to open " + path + "\n");
        return 0;
    }
    if (width <= 0 || height <= 0) {
        close(fd);
        return 0;
    }
    // Zero-filled, so a short file leaves black pixels rather than
    // uninitialised memory.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3, 0);
    std::size_t got = readUpTo(fd, pixels.data(), pixels.size());
    struct stat status;
    off_t fileSize = fstat(fd, &status) == 0 ? status.st_size : 0;
    close(fd);
    reportLength(path, got, fileSize, pixels.size());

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

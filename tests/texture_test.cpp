// Raw texture files: missing, exact, short, long and odd files, read back
// from the real GL texture.
#include "tests/GlTest.h"
#include "world/RawTexture.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A 4 x 2 image whose every byte differs, so a row or channel swap shows.
std::vector<unsigned char> fixtureImage() {
    // The 24 values run from 10 to 10 + 9 * 23 = 217, so none wraps past 255. None equals 0, 0xAB
    // or 0xEE either, the fillers used elsewhere here, so padding can't pass for image data.
    std::vector<unsigned char> bytes(4 * 2 * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(10 + 9 * i);
    return bytes;
}

// A failed assertion here returns from this helper alone; the calling test carries on and meets a
// missing file.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Opening with "wb" has already created the file, so an empty vector still leaves a file of
    // length 0.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Reads level 0 as tightly packed RGB. The buffer starts as 0xAB, so bytes GL never wrote show up
// in the comparison instead of passing as black.
std::vector<unsigned char> readBack(GLuint name, int width, int height) {
    std::vector<unsigned char> pixels(width * height * 3, 0xAB);
    glBindTexture(GL_TEXTURE_2D, name);
    // With the default alignment of 4, rows whose length is no multiple of 4 are padded: at width
    // 3, 9 bytes become 12 and the write would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // Leaves no texture bound, so a caller that wants to query the texture afterwards must bind it
    // again.
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// Each test's files in a folder of its own, removed with them at the end.
class RawTexture : public GlTest {
protected:
    // Must stay declared before dir, since members are initialised in declaration order and dir
    // reads folder.path.
    TempFolder folder;
    const std::string dir = folder.path;

    void SetUp() override {
        GlTest::SetUp();
        // With an empty name the paths below would start at the root folder. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_NE(dir, "") << "no temporary folder";
    }
};

}  // namespace

TEST_F(RawTexture, ExactFileBecomesTheTextureUnchangedFirstRowFirst) {
    writeFile(dir + "/exact.raw", fixtureImage());
    GLuint name = loadRawTexture(dir + "/exact.raw", 4, 2);
    ASSERT_NE(name, 0u);
    // Asked before readBack, which unbinds the texture and would hide what the loader left bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);  // left bound
    EXPECT_EQ(readBack(name, 4, 2), fixtureImage());

    // The parameter queries act on the bound texture, and readBack has just unbound it. The
    // environment mode is the exception: it belongs to the texture unit.
    glBindTexture(GL_TEXTURE_2D, name);
    GLfloat minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0, envMode = 0;
    GLint internalFormat = 0, level1Width = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    // Level 1 halves the width of 4 to 2; a level that was never defined reports 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1Width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);
    EXPECT_EQ(envMode, GL_MODULATE);
    EXPECT_EQ(internalFormat, 4);  // four components, as requested
    EXPECT_EQ(level1Width, 2);     // the mipmap chain exists
}

TEST_F(RawTexture, LongFileHasItsTailIgnored) {
    std::vector<unsigned char> bytes = fixtureImage();
    // 24 + 100 = 124 bytes. The 0xEE filler occurs nowhere in the image, so any tail byte that got
    // in would show.
    bytes.insert(bytes.end(), 100, 0xEE);
    writeFile(dir + "/long.raw", bytes);
    GLuint name = loadRawTexture(dir + "/long.raw", 4, 2);
    EXPECT_EQ(readBack(name, 4, 2), fixtureImage());
}

TEST_F(RawTexture, ShortOrEmptyFileLoadsZeroFilled) {
    std::vector<unsigned char> image = fixtureImage();
    // 12 bytes are 4 pixels of 3 channels, exactly the first of the two rows.
    std::vector<unsigned char> half(image.begin(), image.begin() + 12);
    writeFile(dir + "/short.raw", half);
    writeFile(dir + "/empty.raw", {});

    std::vector<unsigned char> expectedShort = half;
    expectedShort.resize(image.size(), 0);
    EXPECT_EQ(readBack(loadRawTexture(dir + "/short.raw", 4, 2), 4, 2), expectedShort);
    GLuint name = loadRawTexture(dir + "/empty.raw", 4, 2);
    // Without this check a failed load would bind texture 0, and the comparison would read the
    // default texture.
    ASSERT_NE(name, 0u);
    EXPECT_EQ(readBack(name, 4, 2), std::vector<unsigned char>(image.size(), 0));
}

TEST_F(RawTexture, OneByteOneRowAndFarTooLongFilesLoadWhatTheyHold) {
    const std::vector<unsigned char> image = fixtureImage();
    const std::vector<unsigned char> black(image.size(), 0);
    std::vector<unsigned char> oneByte = black, oneRow = black;
    // One byte reaches just the red channel of the first pixel; the other 23 stay 0.
    oneByte[0] = image[0];
    std::copy(image.begin(), image.begin() + 12, oneRow.begin());
    std::vector<unsigned char> farTooLong = image;
    // 24 * 100000 = 2,400,000 bytes, far beyond what the 4 x 2 image needs.
    farTooLong.resize(image.size() * 100000, 0xEE);

    const struct {
        const char* file;
        std::vector<unsigned char> content;   // what the file holds
        std::vector<unsigned char> expected;  // what the texture shows
    } cases[] = {
        {"one-byte.raw", {image[0]}, oneByte},
        {"one-row.raw", {image.begin(), image.begin() + 12}, oneRow},
        {"far-too-long.raw", farTooLong, image},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir + "/" + c.file, c.content);
        GLuint name = loadRawTexture(dir + "/" + c.file, 4, 2);
        ASSERT_NE(name, 0u);
        EXPECT_EQ(readBack(name, 4, 2), c.expected);
    }
}

TEST_F(RawTexture, MissingFileReportsOnceAndYieldsZero) {
    // Loaded after the missing file, to show that one failure doesn't spoil the next load.
    writeFile(dir + "/present.raw", fixtureImage());
    StreamCapture out(std::cout);
    GLuint missing = loadRawTexture(dir + "/missing.raw", 4, 2);
    GLuint present = loadRawTexture(dir + "/present.raw", 4, 2);
    EXPECT_EQ(missing, 0u);
    EXPECT_NE(present, 0u);
    // Compares the whole captured text, so a repeated message or one about the present file fails
    // too.
    EXPECT_EQ(out.str(), "failed to open " + dir + "/missing.raw\n");
}

TEST_F(RawTexture, WrongLengthFilesSayHowLongOnStandardError) {
    const std::vector<unsigned char> image = fixtureImage();
    std::vector<unsigned char> longer = image;
    longer.resize(image.size() + 100, 0xEE);
    const struct {
        const char* file;
        std::vector<unsigned char> content;
        const char* line;  // after the path
    } cases[] = {
        {"exact.raw", image, ""},
        {"short.raw", {image.begin(), image.begin() + 12}, ": 12 of 24 bytes; the rest is black\n"},
        {"empty.raw", {}, ": 0 of 24 bytes; the rest is black\n"},
        {"long.raw", longer, ": 124 bytes, 24 expected; the tail is ignored\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir + "/" + c.file;
        writeFile(path, c.content);
        // Captured afresh for each row, so one row's message can't appear in the next.
        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        EXPECT_NE(loadRawTexture(path, 4, 2), 0u);
        // An empty line field means silence is expected, not the bare path.
        EXPECT_EQ(err.str(), *c.line ? path + c.line : "");
        EXPECT_EQ(out.str(), "");
    }
}

// Anything but a regular file is refused as unopenable, and at once: a FIFO
// without a writer must not stop start-up.
TEST_F(RawTexture, FilesThatAreNotFilesAreRefusedWithoutBlocking) {
    mkdir((dir + "/folder.raw").c_str(), 0755);
    std::string fifoWithData = dir + "/fed.raw";
    ASSERT_EQ(mkfifo(fifoWithData.c_str(), 0644), 0);
    // A writer that has already written a whole image.
    int writer = open(fifoWithData.c_str(), O_RDWR | O_NONBLOCK);
    // Opening a FIFO for reading and writing doesn't wait for a peer on Linux. The descriptor
    // stays open through the loop, because a pipe's unread data is lost once its last end closes.
    ASSERT_GE(writer, 0);
    std::vector<unsigned char> image = fixtureImage();
    // The FIFO now holds all 24 bytes, so a loader that judged by content alone would accept it.
    ASSERT_EQ(write(writer, image.data(), image.size()), static_cast<ssize_t>(image.size()));
    std::string socketPath = dir + "/socket.raw";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bound by its name within the folder: a socket's name holds at most
    // 107 bytes, which a build tree deep in a home folder can pass.
    std::strcpy(address.sun_path, "socket.raw");
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    // The working folder belongs to the whole process, so it is restored before the result of bind
    // is checked; a failed bind then can't strand later tests in the temporary folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Binding alone creates the socket's file; nothing needs to listen on it.
    const int bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_EQ(chdir(here), 0);
    // getcwd with a null buffer allocates its result on glibc, and the caller must free it.
    std::free(here);
    ASSERT_EQ(bound, 0);
    std::string fifoWithoutWriter = dir + "/fifo.raw";
    ASSERT_EQ(mkfifo(fifoWithoutWriter.c_str(), 0644), 0);

    // The FIFO without a writer comes last: code that waits for one would
    // hang there, after the other rows have reported.
    for (const std::string& path : {dir + "/folder.raw", fifoWithData, std::string("/dev/zero"),
                                    socketPath, fifoWithoutWriter}) {
        SCOPED_TRACE(path);
        StreamCapture out(std::cout);
        EXPECT_EQ(loadRawTexture(path, 4, 2), 0u);
        // The message matches the one for a missing file. For /dev/zero this matters because
        // reading it would succeed with endless zeros.
        EXPECT_EQ(out.str(), "failed to open " + path + "\n");
    }
    close(writer);
    close(listener);
}

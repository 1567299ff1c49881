// GL test support: every GL test runs in one real GLUT window on the real
// GL (Mesa under Xvfb), with the toolkit layer answering from a fake the
// test controls. Here too: the world fixture on that window, the one
// application fixture with the routine that releases what it built, and the
// back-buffer readers the overlay and menu tests share. What needs no window
// (the pose comparison, the world release) is in ModelTest.h.
#pragma once

#include "app/Application.h"
#include "camera/Camera.h"
#include "tests/ModelTest.h"
#include "tests/ToolkitFake.h"
#include "world/World.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

class SceneObject;

using Rgba = std::array<int, 4>;              // 0..255 per channel
constexpr Rgba white = {255, 255, 255, 255};  // the clear colour

// GL state that every drawing routine must leave as it found it.
struct GlStateSnapshot {
    bool depthTest, lighting, blend, texture2d;
    // the client arrays a batch turns on for its one draw call
    bool vertexArray, colorArray, texCoordArray, normalArray;
    GLfloat lineWidth;  // the drag grid lines are drawn at whatever width is left
    GLint matrixMode, modelviewDepth, projectionDepth, boundTexture;
    std::array<GLdouble, 16> modelview, projection;

    static GlStateSnapshot take();
    bool operator==(const GlStateSnapshot& other) const;
};
std::ostream& operator<<(std::ostream& out, const GlStateSnapshot& state);

// Fixture: the application's GL baseline, a cleared back buffer, and the
// toolkit fake sized like the window.
class GlTest : public ::testing::Test {
protected:
    ToolkitFake fake;

    void SetUp() override;
    void TearDown() override;

    // Back-buffer pixel, GL window coordinates (origin bottom-left).
    Rgba pixel(int x, int y);
    // GL errors since the last call, as text ("" when none).
    std::string glErrors();
};

struct Renderer;
// The renderer this run of the tests draws with (tests/Renderers.h).
extern const Renderer* theTestRenderer;

// The application's perspective for the test window, with an identity view.
void loadPerspective();
// That perspective and the camera's view: what a frame loads before it draws.
void loadView(Camera& camera);

// Near-equality of colours: every channel within `tolerance`.
::testing::AssertionResult colourNear(const Rgba& actual, const Rgba& expected, int tolerance);

// ---- the back buffer ------------------------------------------------------

// The back buffer read once, row 0 at the bottom.
class BackBuffer {
public:
    BackBuffer();
    Rgba at(int x, int y) const;
    bool black(int x, int y) const;                                   // red, green and blue all 0
    const std::vector<unsigned char>& bytes() const { return rgba; }  // r, g, b, a per pixel

private:
    std::vector<unsigned char> rgba;
};

// A bounding box of pixels, GL window coordinates; empty until one is added.
struct PixelBox {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
};

// Bounding box of the black pixels in rows fromY..toY.
PixelBox blackBox(const BackBuffer& buffer, int fromY = 0, int toY = testWindowHeight - 1);

// ---- worlds and applications ----------------------------------------------

// Fixture: GlTest with a World seen by a camera at the start-up pose, built
// after the GL baseline is set and released before the GL error check.
using WorldTest = WorldFixture<GlTest>;

// The hit records of the selection pass a render pass runs for `region`,
// through `camera`'s view, the per-object way or the batched one; one record
// per hit, each with its one name.
std::vector<GLuint> selectionHits(World& world, Camera& camera, bool perObject,
                                  const PickRegion& region);

// Builds the application's long-lived objects as start-up does, for the test
// window, without creating a window or entering the main loop.
void startTestApplication(Application& app);

// Frees what startTestApplication built, the world by releaseWorld.
void releaseTestApplication(Application& app, const std::vector<SceneObject*>& alsoMade = {});

// Fixture: GlTest with a whole application as start-up builds it, released
// at the end.
class ApplicationTest : public GlTest {
protected:
    Application app;
    std::vector<SceneObject*> made;  // freed with the world, listed or not

    void SetUp() override;
    void TearDown() override;

    // As WorldTest's, for the application's world and camera.
    void removeStartObjects();
    SceneObject* addCube(float x, float y, float z);
};

// Fixture: ApplicationTest with the scenery textures loaded as start-up loads
// them, after the world, and deleted at the end.
class SceneryTest : public ApplicationTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// ---- other ------------------------------------------------------------------

// Captures what the code under test writes to a stream (std::cout, std::cerr)
// for as long as it lives.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream)
        : stream(stream), old(stream.rdbuf(text.rdbuf())) {}
    ~StreamCapture() { stream.rdbuf(old); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::ostream& stream;
    std::streambuf* old;
};

// A fresh temporary folder for fixture files, under the build tree; "" when
// none can be made.
std::string makeTempDir();
// One such folder, removed with all it holds when it goes out of scope.
struct TempFolder {
    std::string path = makeTempDir();
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
};

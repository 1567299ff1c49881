// GL test support: the shared window, the fixtures and the readers declared
// in GlTest.h.
#include "tests/GlTest.h"
#include "tests/Renderers.h"
#include "tests/WindowSettle.h"

#include "input/InputController.h"
#include "objects/SceneObject.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
// Programs that load the GL driver run without the leak checker: it cannot
// see the driver's module and reports the driver's long-lived allocations as
// ours. Memory errors still fail them; ownership is leak-checked by the model
// tests, which load no driver.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

// Null until main has chosen; main gives up with exit code 1 when the choice is null, so a running
// test can dereference it.
const Renderer* theTestRenderer = nullptr;
// Why this row's tests are skipped: its renderer is not installed here.
std::string theRendererMissing;

namespace {
void noDisplay() {}

// The renderer's environment, set before the toolkit loads the driver.
const Renderer* chooseRenderer() {
    // An unset variable takes the reference renderer. A name the lookup does not find gives null
    // instead of falling back, so a misspelt name stops the run.
    const char* wanted = std::getenv("VARNHOLT_TEST_RENDERER");
    const Renderer* renderer = wanted ? rendererNamed(wanted) : &referenceRenderer();
    if (!renderer)
        return nullptr;
    for (const std::string& setting : renderer->environment) {
        // Only the first equals sign splits a setting, so A=b=c sets A to b=c. The final 1 lets
        // the setting replace a value inherited from the shell.
        std::size_t equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    return renderer;
}
void noReshape(int, int) {}

// The application's callbacks never run in tests, which do not enter the
// main loop; these keep a stray toolkit event from reaching a freed test app.
void silenceCallbacks() {
    // GLUT takes no null display callback, hence the empty function. A null reshape callback would
    // bring back GLUT's default one, which sets the viewport itself.
    glutDisplayFunc(noDisplay);
    glutIdleFunc(nullptr);
    glutReshapeFunc(noReshape);
}
}  // namespace

// Only queries GL, so taking a snapshot disturbs nothing. The stack depths catch a push without
// its pop even where the matrix on top is unchanged. The current colour is not recorded.
GlStateSnapshot GlStateSnapshot::take() {
    GlStateSnapshot s{};
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.blend = glIsEnabled(GL_BLEND);
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    s.colorArray = glIsEnabled(GL_COLOR_ARRAY);
    s.texCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    s.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, s.projection.data());
    return s;
}

// Floats and matrices are compared exactly: a push and pop gives back the same bits, while undoing
// a transform by its inverse may leave rounding that counts as a difference.
bool GlStateSnapshot::operator==(const GlStateSnapshot& o) const {
    return depthTest == o.depthTest && lighting == o.lighting && blend == o.blend &&
           texture2d == o.texture2d && vertexArray == o.vertexArray && colorArray == o.colorArray &&
           texCoordArray == o.texCoordArray && normalArray == o.normalArray &&
           lineWidth == o.lineWidth && matrixMode == o.matrixMode &&
           modelviewDepth == o.modelviewDepth && projectionDepth == o.projectionDepth &&
           boundTexture == o.boundTexture && modelview == o.modelview && projection == o.projection;
}

// The two matrices are compared but not printed, so snapshots that differ only there read alike in
// a failure message. The matrix mode is in hex, as GL's headers list it, and the stream is put
// back to decimal after it.
std::ostream& operator<<(std::ostream& out, const GlStateSnapshot& s) {
    return out << "{depth " << s.depthTest << ", lighting " << s.lighting << ", blend " << s.blend
               << ", texture2d " << s.texture2d << ", arrays v" << s.vertexArray << " c"
               << s.colorArray << " t" << s.texCoordArray << " n" << s.normalArray
               << ", line width " << s.lineWidth << ", mode 0x" << std::hex << s.matrixMode
               << std::dec << ", stacks " << s.modelviewDepth << "/" << s.projectionDepth
               << ", texture " << s.boundTexture << "}";
}

void GlTest::SetUp() {
    // The skip returns from this function only. The test body does not run, but a derived SetUp
    // carries on after its call to this one, and TearDown still runs.
    if (!theRendererMissing.empty())
        GTEST_SKIP() << theRendererMissing;
    useTestToolkit(fake);
    // The application's baseline, as start-up leaves it; the callbacks it
    // registers never run because tests do not enter the main loop.
    Application app;
    app.aspect = static_cast<double>(testWindowWidth) / testWindowHeight;
    app.initGl();
    // Has to follow initGl: this app is gone when SetUp returns, while GLUT keeps the callbacks
    // registered for the window.
    silenceCallbacks();
    glViewport(0, 0, testWindowWidth, testWindowHeight);
    // The tests share one GL context, so whatever an earlier test left bound, lit or coloured is
    // reset here.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drops the errors raised so far, so that TearDown's check starts from none.
    glErrors();
}

// Derived fixtures call this last, so GL errors from releasing their objects fail the test too.
// The fake is a member of the fixture, so the global pointer to it must not outlive the test.
void GlTest::TearDown() {
    EXPECT_EQ(glErrors(), "");
    theToolkitFake = nullptr;
}

Rgba GlTest::pixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// Ends in modelview mode with an identity matrix, which loadView needs when it applies the camera
// straight afterwards.
void loadPerspective() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(scenePerspective.fieldOfView,
                   static_cast<double>(testWindowWidth) / testWindowHeight,
                   scenePerspective.nearPlane, scenePerspective.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void loadView(Camera& camera) {
    loadPerspective();
    camera.apply();
}

std::string GlTest::glErrors() {
    std::string errors;
    // GL may hold several error flags and each call returns and clears one, so the loop runs until
    // none is left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (!errors.empty())
            errors += ", ";
        errors += reinterpret_cast<const char*>(gluErrorString(e));
    }
    return errors;
}

::testing::AssertionResult colourNear(const Rgba& a, const Rgba& e, int tolerance) {
    for (int i = 0; i < 4; ++i) {
        // The tolerance is inclusive: with 3, a channel of 203 against 200 passes and 204 fails.
        if (std::abs(a[i] - e[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3]
                   << ") is not within " << tolerance << " of (" << e[0] << ", " << e[1] << ", "
                   << e[2] << ", " << e[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

BackBuffer::BackBuffer() : rgba(testWindowWidth * testWindowHeight * 4) {
    // Alignment 1 rules out padding between rows, whatever an earlier caller had set; at() counts
    // on rows that follow each other directly.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, testWindowWidth, testWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// Pixel (3, 2) starts at byte (2 * testWindowWidth + 3) * 4. The coordinates are not checked and
// must lie inside the window.
Rgba BackBuffer::at(int x, int y) const {
    const unsigned char* p = &rgba[(y * testWindowWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool BackBuffer::black(int x, int y) const {
    const Rgba c = at(x, y);
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

PixelBox blackBox(const BackBuffer& buffer, int fromY, int toY) {
    // The box starts inside out, so the first black pixel sets all four sides: one at (5, 7) gives
    // 5..5 by 7..7. Both ends are inclusive, so the width is maxX - minX + 1.
    PixelBox box;
    for (int y = fromY; y <= toY; ++y) {
        for (int x = 0; x < testWindowWidth; ++x) {
            if (buffer.black(x, y)) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
    }
    return box;
}

void startTestApplication(Application& app) {
    app.screenWidth = testWindowWidth;
    app.screenHeight = testWindowHeight;
    app.aspect = static_cast<double>(testWindowWidth) / testWindowHeight;
    // The window size and aspect are set before start-up runs, and the callbacks are silenced
    // after it, so that none it registers stays in place.
    app.startUp();
    silenceCallbacks();
}

void releaseTestApplication(Application& app, const std::vector<SceneObject*>& alsoMade) {
    // The globals are cleared only where they point at this application, so one belonging to
    // another application is left alone.
    if (theInputController == app.input)
        theInputController = nullptr;
    if (theApplication == &app)
        theApplication = nullptr;
    releaseWorld(app.world, alsoMade);
    delete app.input;
    delete app.viewContext;
    delete app.lights;
    delete app.camera;
    // The fixture's app outlives this call, so its pointers are not left on freed objects.
    app.world = nullptr;
    app.input = nullptr;
    app.viewContext = nullptr;
    app.lights = nullptr;
    app.camera = nullptr;
}

void ApplicationTest::SetUp() {
    GlTest::SetUp();
    startTestApplication(app);
}

void ApplicationTest::TearDown() {
    releaseTestApplication(app, made);
    made.clear();
    GlTest::TearDown();
}

void ApplicationTest::removeStartObjects() {
    // The objects move to the made list before the world's list is cleared; TearDown frees them
    // through it, and without this step nothing would still point to them.
    made.insert(made.end(), app.world->objects.begin(), app.world->objects.end());
    app.world->objects.clear();
}

SceneObject* ApplicationTest::addCube(float x, float y, float z) {
    SceneObject* cube = makeTestCube(x, y, z, app.camera, made);
    app.world->addObject(cube);
    return cube;
}

std::string makeTempDir() {
    mkdir(VARNHOLT_TEST_TMP_DIR, 0755);  // made at configure time; again if removed since
    std::string pattern = VARNHOLT_TEST_TMP_DIR "/varnholt-test-XXXXXX";
    // mkdtemp writes the unique name over the six X characters in place, so it needs the string's
    // own writable buffer.
    return mkdtemp(&pattern[0]) ? pattern : "";
}

TempFolder::~TempFolder() {
    if (!path.empty()) {
        // With an error code remove_all reports a failed removal there instead of throwing, which
        // in a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

// One window for the whole test program, created before any test runs.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests before its display fixture has started an X
    // server, so listing opens no window.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    theTestRenderer = chooseRenderer();
    if (!theTestRenderer) {
        std::fprintf(stderr, "VARNHOLT_TEST_RENDERER names no renderer of tests/Renderers.h\n");
        return 1;
    }
    // GoogleTest has already taken its own flags out of argv, so GLUT sees only the rest.
    glutInit(&argc, argv);
    toolkitOpenWindow("Varnholt World tests", 0, 0, testWindowWidth, testWindowHeight);
    glutDisplayFunc(noDisplay);
    glutReshapeFunc(noReshape);
    for (int i = 0; i < 5; ++i)
        glutMainLoopEvent();
    // Every pixel test needs the size asked for.
    if (!windowSettlesAt(testWindowWidth, testWindowHeight, std::chrono::seconds(20))) {
        std::fprintf(stderr, "the test window stays %dx%d, not %dx%d\n", glutGet(GLUT_WINDOW_WIDTH),
                     glutGet(GLUT_WINDOW_HEIGHT), testWindowWidth, testWindowHeight);
        return 1;
    }
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A part of the name is enough, since drivers add details to it. A mismatch does not fail the
    // run: GlTest::SetUp skips each test with this text.
    if (!name || !std::strstr(name, theTestRenderer->name))
        theRendererMissing = std::string("GL's renderer is ") + (name ? name : "unknown") +
                             ", not " + theTestRenderer->name + ": it is not installed here";
    return RUN_ALL_TESTS();
}

void SceneryTest::SetUp() {
    ApplicationTest::SetUp();
    app.world->loadTextures();
}

void SceneryTest::TearDown() {
    World& w = *app.world;
    // The texture names live in the world, so they are read and deleted before
    // ApplicationTest::TearDown frees it. GL ignores a name of 0.
    const GLuint scenery[7] = {w.texPosX, w.texNegX, w.texPosY,  w.texNegY,
                               w.texPosZ, w.texNegZ, w.texGround};
    glDeleteTextures(7, scenery);
    ApplicationTest::TearDown();
}

std::vector<GLuint> selectionHits(World& world, Camera& camera, bool perObject,
                                  const PickRegion& region) {
    loadView(camera);
    world.objectPass.perObject = perObject;
    std::vector<GLuint> records;
    const GLint count = world.runSelectionPass(
        region, static_cast<float>(testWindowWidth) / testWindowHeight, records);
    world.objectPass.perObject = false;
    EXPECT_GE(count, 0);
    // Cuts the vector to the records that were hit. A count of -1 has failed the expectation above
    // and is taken as 0 here, as its cast to size_t would ask for an enormous vector.
    records.resize(HitRecord::lengthWithOneName * static_cast<std::size_t>(std::max(count, 0)));
    return records;
}

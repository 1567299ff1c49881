// The 3D scene read back from the real GL: the start-up frame drawn by the
// application's frame, the drawn colours, the marker, the drag grid, the sky
// box faces and the ground.
#include "app/Application.h"
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <GL/glu.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// Counts C++ allocations while armed, so a test can show the render pass
// allocates nothing per frame. Every plain form is replaced, so that memory
// always goes back the way it came (the GL driver allocates with them too).
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<long> allocationCount{0};

void* countedAllocation(std::size_t size) noexcept {
    if (countAllocations)
        ++allocationCount;
    return std::malloc(size ? size : 1);
}
void* countedOrAbort(std::size_t size) {
    void* p = countedAllocation(size);
    if (!p)
        std::abort();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return countedOrAbort(size); }
void* operator new[](std::size_t size) { return countedOrAbort(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Window coordinates of a scene point under the current matrices.
struct WindowPoint {
    int x, y;
};
WindowPoint project(double x, double y, double z) {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz);
    return {static_cast<int>(wx), static_cast<int>(wy)};
}

Rgba grey(int level) { return {level, level, level, 255}; }

// Red, green and blue all near `level`; blending leaves alpha below 255.
::testing::AssertionResult rgbNear(const Rgba& actual, int level, int tolerance) {
    return colourNear({actual[0], actual[1], actual[2], 255}, grey(level), tolerance);
}

// Solid-colour 1 x 1 texture that needs no mipmaps.
GLuint solidTexture(unsigned char r, unsigned char g, unsigned char b) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char texel[3] = {r, g, b};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

class Scene : public GlTest {
protected:
    // A view straight at the origin from +z, unlit, over black.
    void beginFlatView() {
        loadPerspective();
        gluLookAt(0.0, 0.0, 10.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        glDisable(GL_LIGHTING);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

// Whole frames, drawn by the application's own frame routine: the view, the
// lights, the render pass, the decoration, the statistics and the overlays.
class SceneFrame : public ApplicationTest {
protected:
    // Draws one frame and loads its view again, for projecting scene points;
    // the frame itself starts from the identity, as the display callback does.
    void frame() {
        glLoadIdentity();
        app.composeFrame();
        loadView(*app.camera);
    }
};

// ---- the start-up frame ----

TEST_F(SceneFrame, StartUpFrameShowsGreyGroundWithMarkersAndRestoresTheState) {
    GlStateSnapshot before = GlStateSnapshot::take();
    app.composeFrame();
    EXPECT_EQ(GlStateSnapshot::take(), before);
    loadView(*app.camera);

    // The left half looks toward -z, where no object stands: bare ground,
    // unlit, at both the near and the far edge of the view.
    EXPECT_TRUE(colourNear(pixel(5, 5), grey(237), 1));
    EXPECT_TRUE(colourNear(pixel(5, 595), grey(237), 1));
    // The first ten objects stand on the view's centre line, edge-on; their
    // markers darken the ground under them.
    for (double x : {24.0, 40.0, 56.0}) {
        WindowPoint foot = project(x, 0.1, 0.0);
        EXPECT_TRUE(rgbNear(pixel(foot.x, foot.y), 120, 8)) << "object at x = " << x;
    }
    EXPECT_EQ(app.camera->x, 0.0f);
    EXPECT_EQ(app.camera->y, 20.0f);
    EXPECT_EQ(app.camera->pitch, -30.0f);
}

TEST_F(SceneFrame, SingleObjectShowsItsLitSquareAboveItsDarkMarker) {
    removeStartObjects();
    SceneObject* object = new SceneObject(40.0f, 10.0f, 20.0f, app.camera, 0);
    made.push_back(object);
    object->baseRed = object->baseGreen = object->baseBlue = 0.99f;
    object->red = object->green = object->blue = 0.99f;
    app.world->addObject(object);
    for (bool perObject : {true, false}) {
        SCOPED_TRACE(perObject ? "drawn by its own calls" : "drawn in a batch");
        app.world->objectPass.perObject = perObject;
        frame();
        // Marker centre: black at alpha 0.5 over the grey ground.
        WindowPoint foot = project(40.0, 0.1, 20.0);
        EXPECT_TRUE(rgbNear(pixel(foot.x, foot.y), 118, 6));
        // The square is lit with the ground's upward normal: global and light
        // ambient 0.4, light 0 diffuse 0.9 at cos 0.5345, light 1 diffuse
        // (0.1, 0.1, 0.11) at cos 0.4082, all times 0.99.
        WindowPoint centre = project(40.0, 10.0, 20.0);
        EXPECT_TRUE(colourNear(pixel(centre.x, centre.y), {233, 233, 234, 255}, 2));
        // Between the two, bare ground.
        WindowPoint between = project(40.0, 0.1, 12.0);
        EXPECT_TRUE(colourNear(pixel(between.x, between.y), grey(237), 1));
    }
}

// A steady frame allocates nothing in the render pass, either way, with a
// grown selection being dragged and textures on: only the two statistics
// strings may reach the heap.
TEST_F(SceneFrame, SteadyFrameAllocatesNoMoreThanItsTwoStatisticsLines) {
    app.world->texturesEnabled = true;
    for (std::size_t k = 0; k < 40; ++k) {
        SceneObject* o = app.world->objects[k];
        o->dragged = true;
        o->size = 10.0f;
    }
    for (bool perObject : {false, true}) {
        SCOPED_TRACE(perObject ? "drawn by its own calls" : "drawn in batches");
        app.world->objectPass.perObject = perObject;
        auto dragFrame = [&] {
            for (std::size_t k = 0; k < 40; ++k) {
                SceneObject* o = app.world->objects[k];
                o->targetWinX = 300 + static_cast<int>(k);
                o->targetWinY = 200;
                o->moveRelative = true;
                o->movePending = true;
            }
            app.composeFrame();
        };
        // The first frames let the GL driver and the batches build what they keep.
        for (int i = 0; i < 5; ++i)
            dragFrame();
        allocationCount = 0;
        countAllocations = true;
        dragFrame();
        countAllocations = false;
        EXPECT_LE(allocationCount, 2);
    }
}

// ---- object drawing ----

struct ColourCase {
    const char* what;
    ObjectShape shape;
    float base[3];
    float current[3];
    Rgba expected;  // 255 times the average, opaque whatever alpha was set
};

// clang-format off
const ColourCase colourCases[] = {
    {"unselected square", ObjectShape::TexturedSquare, {0.99f, 0.99f, 0.99f},
     {0.99f, 0.99f, 0.99f}, {252, 252, 252, 255}},
    {"selected square", ObjectShape::TexturedSquare, {0.99f, 0.99f, 0.99f}, {1, 0, 0},
     {254, 126, 126, 255}},
    {"dragged square", ObjectShape::TexturedSquare, {0.99f, 0.99f, 0.99f}, {1, 0.5f, 0.5f},
     {254, 190, 190, 255}},
    {"unselected cube", ObjectShape::Cube, {0.6588f, 0.9f, 0.113f}, {0.6588f, 0.9f, 0.113f},
     {168, 230, 29, 255}},
    {"selected cube", ObjectShape::Cube, {0.6588f, 0.9f, 0.113f}, {1, 0, 0},
     {212, 115, 14, 255}},
};
// clang-format on

TEST_F(Scene, DrawnColourIsTheOpaqueAverageOfBaseAndCurrent) {
    for (const ColourCase& c : colourCases) {
        SCOPED_TRACE(c.what);
        beginFlatView();
        SceneObject object(0.0f, 0.0f, 0.0f);
        object.shape = c.shape;
        object.texture = 0;
        object.baseRed = c.base[0], object.baseGreen = c.base[1], object.baseBlue = c.base[2];
        object.red = c.current[0], object.green = c.current[1], object.blue = c.current[2];
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);  // a transparent colour must not leak in
        EXPECT_TRUE(object.draw());
        EXPECT_TRUE(colourNear(pixel(400, 300), c.expected, 1));
    }
}

TEST_F(Scene, SquareTextureRunsAgainstItsVertices) {
    // 2 x 2 texels, first row (t = 0) red then green, second row blue then white.
    const unsigned char texels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    beginFlatView();
    SceneObject square(0.0f, 0.0f, 0.0f, nullptr, name);
    square.baseRed = square.baseGreen = square.baseBlue = 1.0f;
    square.red = square.green = square.blue = 1.0f;
    square.draw();
    WindowPoint topRight = project(0.75, 0.75, 0.0);
    WindowPoint topLeft = project(-0.75, 0.75, 0.0);
    WindowPoint bottomRight = project(0.75, -0.75, 0.0);
    WindowPoint bottomLeft = project(-0.75, -0.75, 0.0);
    // s = 0 at the right edge, t = 0 at the top edge.
    EXPECT_TRUE(colourNear(pixel(topRight.x, topRight.y), {255, 0, 0, 255}, 1));
    EXPECT_TRUE(colourNear(pixel(topLeft.x, topLeft.y), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(colourNear(pixel(bottomRight.x, bottomRight.y), {0, 0, 255, 255}, 1));
    EXPECT_TRUE(colourNear(pixel(bottomLeft.x, bottomLeft.y), {255, 255, 255, 255}, 1));
    glDeleteTextures(1, &name);
}

TEST_F(Scene, MarkerIsAFullDiamondAtHeightPointOneWhateverTheObjectsHeight) {
    Camera camera(cameraStartPose);
    loadView(camera);
    glLineWidth(3.0f);
    SceneObject object(40.0f, 10.0f, 5.0f);
    object.drawMarker();

    WindowPoint foot = project(40.0, 0.1, 5.0);
    EXPECT_TRUE(rgbNear(pixel(foot.x, foot.y), 128, 6));  // alpha 0.5 over white
    WindowPoint atHeight = project(40.0, 10.0, 5.0);
    EXPECT_TRUE(colourNear(pixel(atHeight.x, atHeight.y), grey(255), 0));
    // Half-way to each of the four corners: alpha 0.25, so all four turns drawn.
    const double halfWay[4][2] = {{1.5, 0}, {-1.5, 0}, {0, 1.5}, {0, -1.5}};
    for (const auto& d : halfWay) {
        WindowPoint p = project(40.0 + d[0], 0.1, 5.0 + d[1]);
        EXPECT_TRUE(rgbNear(pixel(p.x, p.y), 191, 6)) << d[0] << ", " << d[1];
        WindowPoint outside = project(40.0 + 1.3 * d[0] * 2, 0.1, 5.0 + 1.3 * d[1] * 2);
        EXPECT_TRUE(colourNear(pixel(outside.x, outside.y), grey(255), 0));
    }
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 1.0f);
}

TEST_F(Scene, DrawingRoutinesLeaveTheGlStateAsTheyFoundIt) {
    Camera camera(cameraStartPose);
    loadView(camera);
    glEnable(GL_LIGHTING);  // as the render pass has it
    GLuint texture = solidTexture(10, 20, 30);
    SceneObject square(40.0f, 10.0f, 5.0f, &camera, texture);
    SceneObject cube(40.0f, 10.0f, -5.0f);
    cube.dragged = true;  // also draws both grids
    GlStateSnapshot before = GlStateSnapshot::take();
    square.drawMarker();
    EXPECT_EQ(GlStateSnapshot::take(), before);
    square.draw();
    EXPECT_EQ(GlStateSnapshot::take(), before);
    cube.draw();
    EXPECT_EQ(GlStateSnapshot::take(), before);
    glDeleteTextures(1, &texture);
}

// ---- drag grid ----

struct OffsetCase {
    double centre, radius;
    int spacing;
    std::vector<double> offsets;
};

std::vector<double> offsetsOf(double centre, double radius, int spacing) {
    std::vector<double> offsets;
    forEachGridDiscOffset(centre, radius, spacing, [&](double d, double) { offsets.push_back(d); });
    return offsets;
}

std::vector<double> steps(double first, double last, double step) {
    std::vector<double> values;
    for (double v = first; v <= last; v += step)
        values.push_back(v);
    return values;
}

TEST(GridDisc, OffsetsLieOnTheScenesFixedGridInsideTheRadius) {
    const OffsetCase cases[] = {
        {0.0, 12.0, 2, steps(-12, 12, 2)},   // the outermost two of length zero
        {1.0, 12.0, 2, steps(-11, 11, 2)},   // scene x -10 .. 12
        {21.0, 12.0, 2, steps(-11, 11, 2)},  // scene x 10 .. 32
        {0.5, 12.0, 4, steps(-8.5, 11.5, 4)},
        {-7.0, 60.0, 4, steps(-57, 59, 4)},
        {3.0, 0.0, 2, {}},   // no extent
        {3.0, 12.0, 0, {}},  // no spacing: must end, with nothing
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "centre " << c.centre << " radius " << c.radius);
        EXPECT_EQ(offsetsOf(c.centre, c.radius, c.spacing), c.offsets);
    }
    // Half-lengths: the chord of the circle, zero at the rim.
    std::vector<double> halves;
    forEachGridDiscOffset(0.0, 12.0, 2, [&](double, double h) { halves.push_back(h); });
    ASSERT_EQ(halves.size(), 13u);
    EXPECT_EQ(halves.front(), 0.0);
    EXPECT_EQ(halves[6], 12.0);
    EXPECT_NEAR(halves[3], 12.0 * std::sqrt(1.0 - 0.25), 1e-12);  // d = -6
}

// Every grid segment of a dragged object, read back through GL's feedback
// mode with a view that maps scene x to window x and scene z to window y.
TEST_F(Scene, DraggedObjectDrawsBothGridDiscsOnTheFixedGrid) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-400.0, 400.0, -300.0, 300.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);  // scene z -> window y, scene y -> depth

    SceneObject object(1.5f, 10.0f, 21.0f);
    object.dragged = true;
    std::vector<GLfloat> feedback(8192);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    object.draw();
    GLint used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0);

    struct Segment {
        double x1, z1, x2, z2;
    };
    std::vector<Segment> segments;
    for (GLint i = 0; i < used;) {
        GLfloat token = feedback[i];
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            // window (x, y) back to scene (x, z): x - 400 and y - 300
            segments.push_back({feedback[i + 1] - 400.0, feedback[i + 2] - 300.0,
                                feedback[i + 4] - 400.0, feedback[i + 5] - 300.0});
            i += 7;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 2 + 3 * static_cast<GLint>(feedback[i + 1]);
        } else {
            i += 4;  // point and bitmap tokens carry one vertex
        }
    }
    // Inner disc (radius 12, spacing 2): 12 + 12 lines; outer (60, 4): 30 + 30.
    ASSERT_EQ(segments.size(), 84u);
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const Segment& s = segments[k];
        bool inner = k < 24;
        double radius = inner ? 12.0 : 60.0;
        double spacing = inner ? 2.0 : 4.0;
        bool alongX = (inner ? k : k - 24) < (inner ? 12u : 30u);  // z family first
        SCOPED_TRACE(::testing::Message() << "segment " << k);
        double fixed = alongX ? s.z1 : s.x1;  // the coordinate on the grid
        EXPECT_NEAR(alongX ? s.z2 : s.x2, fixed, 0.01);
        EXPECT_NEAR(std::remainder(fixed, spacing), 0.0, 0.01);
        // Both ends on the circle around the object's centre.
        EXPECT_NEAR(std::hypot(s.x1 - 1.5, s.z1 - 21.0), radius, 0.01);
        EXPECT_NEAR(std::hypot(s.x2 - 1.5, s.z2 - 21.0), radius, 0.01);
    }
}

// ---- sky box ----

struct SkyCase {
    const char* what;
    float yaw, pitch;
    Rgba expected;  // the face's texel times the sky grey 0.93
};

TEST_F(SceneFrame, SkyBoxShowsTheFaceInTheViewDirectionWhereverTheCameraStands) {
    World& world = *app.world;
    world.texPosX = solidTexture(255, 0, 0);
    world.texNegX = solidTexture(0, 255, 0);
    world.texPosY = solidTexture(0, 0, 255);
    world.texNegY = solidTexture(255, 255, 0);
    world.texPosZ = solidTexture(0, 255, 255);
    world.texNegZ = solidTexture(255, 0, 255);
    world.texturesEnabled = true;
    const SkyCase cases[] = {
        {"straight up: top", 0, 90, {0, 0, 237, 255}},
        {"straight down: bottom", 0, -90, {237, 237, 0, 255}},
        {"along +x", 0, 0, {237, 0, 0, 255}},
        {"along -x", 180, 0, {0, 237, 0, 255}},
        {"along +z", 90, 0, {0, 237, 237, 255}},
        {"along -z", -90, 0, {237, 0, 237, 255}},
    };
    for (const SkyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Camera& camera = *app.camera;
        camera.x = 1234.0f, camera.y = 50.0f, camera.z = -777.0f;
        camera.yaw = c.yaw, camera.pitch = c.pitch;
        loadView(camera);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GlStateSnapshot before = GlStateSnapshot::take();
        world.drawSkyBox();
        EXPECT_EQ(GlStateSnapshot::take(), before);
        EXPECT_TRUE(colourNear(pixel(400, 300), c.expected, 1));
        EXPECT_EQ(camera.x, 1234.0f);
        EXPECT_EQ(camera.y, 50.0f);
        EXPECT_EQ(camera.z, -777.0f);
    }
    // Textures off: plain grey whatever is loaded.
    world.texturesEnabled = false;
    loadView(*app.camera);
    world.drawSkyBox();
    EXPECT_TRUE(colourNear(pixel(400, 300), grey(237), 1));
    const GLuint names[6] = {world.texPosX, world.texNegX, world.texPosY,
                             world.texNegY, world.texPosZ, world.texNegZ};
    glDeleteTextures(6, names);
}

// ---- ground ----

TEST_F(SceneFrame, GroundFollowsTheCameraOneStepPerAxisPerFrame) {
    struct FollowCase {
        const char* what;
        float offsetX, cameraX, cameraZ;
        std::vector<float> offsetsX;  // after each frame
        float offsetZ;                // after the last frame
    };
    const FollowCase cases[] = {
        {"299 is not yet a step", 0, 299, 0, {0}, 0},
        {"300 is", 0, 300, 0, {300}, 0},
        {"a jump to 1000 takes three frames", 0, 1000, 0, {300, 600, 900, 900}, 0},
        {"-300 is met exactly", 0, -300, 0, {-300}, 0},
        {"back by one step, then held", 600, 250, 0, {300, 300}, 0},
        {"both axes in one frame", 0, 300, -450, {300}, -300},
    };
    World& world = *app.world;
    loadView(*app.camera);
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        world.groundOffsetX = c.offsetX;
        world.groundOffsetZ = 0.0f;
        app.camera->x = c.cameraX;
        app.camera->z = c.cameraZ;
        for (std::size_t frame = 0; frame < c.offsetsX.size(); ++frame) {
            world.drawGround();
            EXPECT_EQ(world.groundOffsetX, c.offsetsX[frame]) << "frame " << frame;
        }
        EXPECT_EQ(world.groundOffsetZ, c.offsetZ);
    }
}

TEST_F(SceneFrame, GroundIsFlatGreyLitOnRequestAndTranslucentWithTextures) {
    removeStartObjects();
    World& world = *app.world;
    world.texNegY = solidTexture(0, 0, 0);  // the sky's lower face, black
    world.texGround = 0;                    // as when "ground.raw" is missing
    struct GroundCase {
        const char* what;
        bool lit, textures;
        int expected;
    };
    const GroundCase cases[] = {
        {"flat grey", false, false, 237},
        // 0.93 x (0.4 ambient + 0.9 x 0.5345 + 0.1 x 0.4082)
        {"lit from above", true, false, 219},
        // 0.7 of the grey over the black lower face of the sky
        {"70 % opaque with textures on", false, true, 166},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.what);
        world.groundLit = c.lit;
        world.texturesEnabled = c.textures;
        GlStateSnapshot before = GlStateSnapshot::take();
        app.composeFrame();
        EXPECT_EQ(GlStateSnapshot::take(), before);
        Rgba p = pixel(400, 5);
        EXPECT_NEAR(p[0], c.expected, 2);
        EXPECT_NEAR(p[1], c.expected, 2);
    }
    glDeleteTextures(1, &world.texNegY);
}

}  // namespace

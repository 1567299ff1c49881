// What must come out the same on every renderer of tests/Renderers.h: the
// start-up frame drawn both ways, a click's pick and a rubber band's hits.
// A row of another renderer runs the same test once more on the reference
// renderer (llvmpipe), in a child process with a window of its own, and
// must match what that wrote, pixel for pixel and hit for hit.
#include "app/Application.h"
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "tests/Renderers.h"
#include "tests/SeededRandom.h"
#include "world/World.h"

#include <GL/glu.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where the squares face the camera, 50 units ahead: square 100 and its row.
constexpr CameraPose facingTheSquares{0, 20, 0, 90, 0};

// Where the child on the reference renderer writes its results.
const char* const referenceOut = "VARNHOLT_RENDERER_REFERENCE_OUT";

bool isReference() { return theTestRenderer == &referenceRenderer(); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the current test on the reference renderer, with this renderer's
// settings taken out of the environment, writing into `folder`; whether it
// passed.
bool runOnTheReferenceRenderer(const std::string& folder) {
    if (folder.empty())
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // Made before the fork: the child of a threaded process may only exec.
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) {
        const std::string setting = *entry;
        const std::string name = setting.substr(0, setting.find('='));
        bool ours = name == "VARNHOLT_TEST_RENDERER" || name == referenceOut;
        for (const std::string& picked : theTestRenderer->environment)
            ours = ours || picked.compare(0, name.size() + 1, name + "=") == 0;
        if (!ours)
            settings.push_back(setting);
    }
    settings.push_back(std::string("VARNHOLT_TEST_RENDERER=") + referenceRenderer().name);
    settings.push_back(std::string(referenceOut) + "=" + folder);
    std::vector<char*> envp;
    for (std::string& setting : settings)
        envp.push_back(&setting[0]);
    envp.push_back(nullptr);
    char program[] = "renderer_test";
    std::string filterArgument = filter;
    char* argv[] = {program, &filterArgument[0], nullptr};
    pid_t child = fork();
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // its report beside ours
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    int status = -1;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The reference renderer's `what` for the running test: on the reference
// row its own, written out when a row of another renderer asked for it.
std::string reference(const std::string& what, const std::string& got) {
    if (isReference()) {
        if (const char* out = std::getenv(referenceOut))
            std::ofstream(std::string(out) + "/" + what, std::ios::binary) << got;
        return got;
    }
    // The last test's folder goes when the next test's comes, the last one
    // at exit.
    static std::unique_ptr<TempFolder> folder;
    static std::string forTest;
    static bool passed = false;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    if (forTest != test) {
        folder.reset();
        folder = std::make_unique<TempFolder>();
        passed = runOnTheReferenceRenderer(folder->path);
        forTest = test;
    }
    EXPECT_TRUE(passed) << "the test failed on " << referenceRenderer().name;
    const std::string path = folder->path + "/" + what;
    std::string result = readFile(path);
    std::remove(path.c_str());
    return result;
}

// How far two frames of the test window are apart: the largest difference
// of a channel, in 1/255 steps, and how many pixels differ at all.
struct FrameDifference {
    int largest = 0;
    std::size_t differing = 0;
    std::size_t pastOne = 0;
};

FrameDifference compareFrames(const std::string& expected, const std::string& got) {
    FrameDifference d;
    if (expected.size() != got.size()) {
        d.largest = 255;
        return d;
    }
    for (std::size_t p = 0; p < got.size() / 4; ++p) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(static_cast<unsigned char>(expected[4 * p + c]) -
                                             static_cast<unsigned char>(got[4 * p + c])));
        d.largest = std::max(d.largest, worst);
        if (worst > 0)
            ++d.differing;
        if (worst > 1)
            ++d.pastOne;
    }
    return d;
}

// What a renderer's frame of a view drawn at random may measure apart from
// the reference renderer's, the scenery's textures off and on: the share of
// the window's pixels past 1/255, by any amount. The renderers filter
// textures and place edges each with their own precision, so away from the
// start-up frame the squares' texels and edges and, with textures on, the
// sky's and the ground's texels come out apart. Measured over eight seeds
// of 48 views: 1.3 % and 4.4 % at worst, by up to 237/255.
struct Bound {
    double sharePastOne;  // of the window's pixels
};
constexpr int randomViews = 48;
const Bound& renderedBound(bool textures) {
    static const Bound off{0.02}, on{0.05};
    return textures ? on : off;
}

class Renderers : public SceneryTest {
protected:
    std::string frame(bool perObject) {
        app.world->objectPass.perObject = perObject;
        app.composeFrame();
        app.world->objectPass.perObject = false;
        BackBuffer buffer;
        return std::string(buffer.bytes().begin(), buffer.bytes().end());
    }

    // Toolkit pixels (y down) of an object's centre in the camera's view.
    void toolkitPoint(const SceneObject* o, int& x, int& y) {
        GLdouble modelview[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        loadView(*app.camera);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluProject(o->x, o->y, o->z, modelview, projection, viewport, &wx, &wy, &wz);
        x = static_cast<int>(wx);
        y = testWindowHeight - static_cast<int>(wy);
    }

    // One frame with the pick pending; what it printed, then the list
    // places of the objects it queued, one line.
    std::string pickFrame() {
        std::string printed;
        {
            StreamCapture out(std::cout);
            app.composeFrame();
            printed = out.str();
        }
        std::ostringstream taken;
        while (SceneObject* o = app.world->takePickedObject()) {
            auto at = std::find(app.world->objects.begin(), app.world->objects.end(), o);
            taken << " " << (at - app.world->objects.begin());
        }
        return printed + "taken:" + taken.str() + "\n";
    }
};

// Drawn the batched way, as the program draws it, and the per-object way the
// batched way is measured against. Blending rounds: softpipe blends in
// floating point and llvmpipe in fixed point, so where the soft marker
// diamonds lie over the ground some 2 % of the pixels come out 1/255 apart;
// every edge, every opaque surface and the text are the same.
TEST_F(Renderers, TheStartUpFrameIsTheReferenceRenderersWithinARounding) {
    const struct {
        const char* what;
        bool perObject;
    } ways[] = {{"start-up-batched.rgba", false}, {"start-up-per-object.rgba", true}};
    std::vector<std::string> frames;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        frames.push_back(frame(way.perObject));
        FrameDifference d = compareFrames(reference(way.what, frames.back()), frames.back());
        std::cout << way.what << " on " << theTestRenderer->name << ": " << d.differing
                  << " pixels differ from " << referenceRenderer().name << "'s, by up to "
                  << d.largest << "/255\n";
        EXPECT_LE(d.largest, 1);
        EXPECT_LE(d.differing * 20, frames.back().size() / 4) << "more than 5 % of the pixels";
    }
    // And the two ways apart by no more than the batch comparison allows.
    EXPECT_LE(compareFrames(frames[0], frames[1]).largest, 2);
}

// Views drawn at random, over the grid and close up, the scenery's textures
// off and on, each frame drawn as the program draws it and held against the
// reference renderer's. VARNHOLT_RENDERER_SEED=n draws other views.
TEST_F(Renderers, RandomViewsAreTheReferenceRenderersWithinTheStatedBound) {
    const std::uint64_t seed = tableSeed("VARNHOLT_RENDERER_SEED", 20270104);
    std::cout << "seed " << seed << "\n";
    FrameDifference worst[2];  // textures off, on
    for (int view = 0; view < randomViews; ++view) {
        Random r(seed * 1000003u + static_cast<std::uint64_t>(view));
        CameraPose pose;
        if (r.chance(0.5)) {
            pose = poseOverTheGrid(r);
        } else {
            const SceneObject& o = *app.world->objects[r.below(app.world->objects.size())];
            pose = poseCloseTo(r, o.x, o.y, o.z, 20);
        }
        const bool textures = r.chance(0.5);
        app.camera->setPose(pose);
        app.world->texturesEnabled = textures;
        std::ostringstream what;
        what << "view " << view << ": eye (" << pose.x << ", " << pose.y << ", " << pose.z
             << "), yaw " << pose.yaw << ", pitch " << pose.pitch
             << (textures ? ", textures on" : "");
        SCOPED_TRACE(what.str());
        const std::string got = frame(false);
        const FrameDifference d =
            compareFrames(reference("view-" + std::to_string(view) + ".rgba", got), got);
        std::cout << what.str() << ": " << d.pastOne << " pixels past 1/255, by up to " << d.largest
                  << "/255\n";
        const Bound& bound = renderedBound(textures);
        EXPECT_LE(d.pastOne, bound.sharePastOne * (got.size() / 4)) << "pixels past 1/255";
        FrameDifference& w = worst[textures];
        w.pastOne = std::max(w.pastOne, d.pastOne);
        w.largest = std::max(w.largest, d.largest);
    }
    std::cout << "the worst view on " << theTestRenderer->name << ": textures off "
              << worst[0].pastOne << " pixels past 1/255, by up to " << worst[0].largest
              << "/255; textures on " << worst[1].pastOne << ", by up to " << worst[1].largest
              << "/255\n";
}

TEST_F(Renderers, AClickPicksWhatTheReferenceRendererPicks) {
    app.camera->setPose(facingTheSquares);
    int x = 0, y = 0;
    toolkitPoint(app.world->objects[100], x, y);
    World& w = *app.world;
    w.pickRubberBand = false;
    w.pickX = x, w.pickY = y, w.pickSize = 1;
    w.pickRequested = true;
    const std::string got = pickFrame();
    EXPECT_NE(got.find("---selecting one object, "), std::string::npos) << got;
    EXPECT_NE(got.find("taken: 100\n"), std::string::npos)
        << "the square under the pointer: " << got;
    EXPECT_EQ(got, reference("click.txt", got));
}

TEST_F(Renderers, ABandHitsWhatTheReferenceRendererHits) {
    app.camera->setPose(facingTheSquares);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    toolkitPoint(app.world->objects[100], x1, y1);
    toolkitPoint(app.world->objects[104], x2, y2);
    World& w = *app.world;
    w.pickRubberBand = true;
    w.pickX = x1, w.pickY = y1 - 40, w.pickX2 = x2, w.pickY2 = y2 + 40;
    w.pickRequested = true;
    const std::string got = pickFrame();
    EXPECT_NE(got.find("---selecting multiple objects, "), std::string::npos) << got;
    EXPECT_NE(got.find(" 100 "), std::string::npos) << got;
    EXPECT_NE(got.find(" 104"), std::string::npos) << got;
    EXPECT_EQ(got, reference("band.txt", got));
}

}  // namespace

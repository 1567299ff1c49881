// End-to-end scenarios: the real program on the real X display, driven only
// by X input events from xdotool and judged by screenshots of the screen and
// by what it writes to standard output.
#include "tests/Renderers.h"
#include "tests/SanitizerOwner.h"
#include "tests/e2e/E2eSupport.h"
#include "world/TextureFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VARNHOLT_PROGRAM
#error "VARNHOLT_PROGRAM must name the program under test"
#endif
#ifndef VARNHOLT_TEXTURE_DIR
#error "VARNHOLT_TEXTURE_DIR must name the folder that holds the textures"
#endif

namespace {

#ifndef VARNHOLT_TEST_RUNS
#error "VARNHOLT_TEST_RUNS must name the build tree's folder for the pictures"
#endif

// Mouse-look: degrees per pixel of pointer travel.
constexpr double degreesPerPixel = 0.2;
// The turn that makes the squares face the camera: yaw 0 -> 90, pitch -30 -> 0.
constexpr CameraPose facingPose{0, 20, 0, 90, 0};

// Deadlines of this table's own, seconds, beside the shared ones of
// E2eSupport.h.
constexpr double hugeFrameDeadline = 90;  // for a frame of the GL's largest size
constexpr double commandDeadline = 30;
constexpr double quietSample = 0.5;    // seconds of wall time per CPU sample
constexpr double quietCpuShare = 0.1;  // of one core: ticks only, no frames

// Colours as the program draws them.
constexpr int plainGrey = 237;     // sky box and ground without textures (0.93)
constexpr double bandAlpha = 0.2;  // rubber band, black
constexpr int blackLimit = 40;     // text is drawn pure black
// The cursor disc: black at alpha 0.1 over an 18-gon of circumradius 75,
// so inside it every channel is 0.9 of what it covers.
constexpr double discShade = 0.9;
constexpr int discInside = 60;  // pixels from its centre, clear of its edge
constexpr int discOutside = 90;
constexpr double reddishMargin = 40;  // red above green and blue
constexpr int paleGreenMargin = 6;    // menu discs: green above red and blue

// Text lines: baselines in GL rows from the bottom.
constexpr int countBaseline = 20;
constexpr int fpsBaseline = 50;
constexpr int messageTopOffset = 35;  // line 0 from the top
constexpr int messageSpacing = 20;
constexpr int glyphAscent = 16;  // rows above the baseline that glyphs reach
constexpr int glyphDescent = 6;  // rows below it

// Digits of Helvetica 18 advance by about 10 pixels.
constexpr int digitWidthMin = 6;
constexpr int digitWidthMax = 14;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool isReddish(const std::array<double, 3>& c) {
    return c[0] - std::max(c[1], c[2]) > reddishMargin;
}

bool isReddishPixel(const Rgb& c) { return c[0] - std::max(c[1], c[2]) > reddishMargin; }

bool isBlack(const Rgb& c) { return c[0] < blackLimit && c[1] < blackLimit && c[2] < blackLimit; }

std::string describe(const std::array<double, 3>& c) {
    std::ostringstream out;
    out << "(" << std::lround(c[0]) << ", " << std::lround(c[1]) << ", " << std::lround(c[2])
        << ")";
    return out.str();
}

std::string describe(const Rgb& c) {
    return describe(std::array<double, 3>{double(c[0]), double(c[1]), double(c[2])});
}

// The inner part of a square's screen box, clear of its edges.
PixelRect innerPatch(const ScreenBox& box, double fraction = 0.5) {
    double w = (box.x1 - box.x0) * fraction / 2;
    double h = (box.y1 - box.y0) * fraction / 2;
    return {int(std::lround(box.centreX() - w)), int(std::lround(box.centreY() - h)),
            int(std::lround(box.centreX() + w)), int(std::lround(box.centreY() + h))};
}

std::array<double, 3> meanOf(const Screenshot& s, const PixelRect& r) {
    return s.mean(r.x0, r.y0, r.x1, r.y1);
}

// The number after `prefix` at the start of a line, when the line goes on
// with `suffix`; the last such line counts. -1 when there is none.
int numberOnLine(const std::string& text, const std::string& prefix, const std::string& suffix) {
    int found = -1;
    for (const std::string& line : splitLines(text)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        size_t end = prefix.size();
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
            ++end;
        if (end > prefix.size() && line.compare(end, std::string::npos, suffix) == 0)
            found = std::stoi(line.substr(prefix.size(), end - prefix.size()));
    }
    return found;
}

// The hit count of the last pick summary of a kind the program wrote.
int reportedHits(const std::string& output, const std::string& kind) {
    return numberOnLine(output, "---selecting " + kind + ", ", " hits total");
}

// Whether the cursor disc is drawn around (x, y): just inside its edge the
// picture is 0.9 of what lies just outside, where the scene is smooth.
bool discAt(const Screenshot& s, int x, int y) {
    int matching = 0, usable = 0;
    for (int k = 0; k < 8; ++k) {
        double angle = k * halfTurnRadians / 4;
        int ix = x + int(std::lround(discInside * std::cos(angle)));
        int iy = y + int(std::lround(discInside * std::sin(angle)));
        int ox = x + int(std::lround(discOutside * std::cos(angle)));
        int oy = y + int(std::lround(discOutside * std::sin(angle)));
        if (ox < 0 || oy < 0 || ox >= s.width || oy >= s.height)
            continue;
        Rgb in = s.at(ix, iy), out = s.at(ox, oy);
        if (std::min({out[0], out[1], out[2]}) < 60)
            continue;  // too dark to tell
        ++usable;
        bool shaded = true;
        for (int c = 0; c < 3; ++c)
            shaded = shaded && std::abs(in[c] - discShade * out[c]) <= 3;
        matching += shaded ? 1 : 0;
    }
    return matching >= 2 && 2 * matching >= usable;
}

// A temporary folder, removed with what it holds.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern = VARNHOLT_TEST_TMP_DIR "/e2e-folder-XXXXXX";
        if (mkdtemp(&pattern[0]))
            path = pattern;
    }
    ~TempFolder() {
        if (!path.empty())
            runCommand({"rm", "-rf", path}, commandDeadline);
    }
    // The textures of the build, each as a link, but those named.
    void linkTexturesBut(const std::vector<std::string>& skipped) const {
        std::vector<const char*> names = {documentTextureFile.name, groundTextureFile.name};
        for (const TextureFile& face : skyFaceTextureFiles)
            names.push_back(face.name);
        for (const char* name : names)
            if (std::find(skipped.begin(), skipped.end(), name) == skipped.end())
                if (symlink((std::string(VARNHOLT_TEXTURE_DIR) + "/" + name).c_str(),
                            (path + "/" + name).c_str()) != 0)
                    ADD_FAILURE() << "cannot link " << name << " into " << path;
    }
};

class EndToEnd;

struct Scenario {
    const char* name;
    void (EndToEnd::*run)();
    const Renderer* renderer = &referenceRenderer();  // the GL the program draws with
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class EndToEnd : public ::testing::TestWithParam<Scenario> {
public:
    XScreen screen;
    Program program;
    unsigned long window = 0;
    int width = 0, height = 0;     // screen size
    int centreX = 0, centreY = 0;  // where mouse-look keeps the pointer
    int parkX = 0, parkY = 0;      // where the pointer waits between gestures

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(screen.open(error)) << error;
        CommandResult version = runCommand({"xdotool", "version"}, commandDeadline);
        ASSERT_EQ(version.status, 0) << "xdotool is missing or does not run: these tests drive the "
                                        "program with it";
        width = screen.width;
        height = screen.height;
        centreX = width / 2;
        centreY = height / 2;
        // Bottom-right: away from the HUD, the message lines and the sky.
        parkX = width - 1;
        parkY = height - 1;
    }

    void TearDown() override { program.kill(); }

    // One xdotool command; fails the test when it does not succeed.
    std::string xdo(const std::vector<std::string>& args, double deadline = commandDeadline) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        CommandResult r = runCommand(argv, deadline);
        std::string joined;
        for (const std::string& a : args)
            joined += " " + a;
        EXPECT_FALSE(r.timedOut) << "xdotool" << joined << " did not finish";
        EXPECT_EQ(r.status, 0) << "xdotool" << joined << ": " << r.output;
        return r.output;
    }

    void moveTo(int x, int y) { xdo({"mousemove", std::to_string(x), std::to_string(y)}); }

    // Moves the pointer and waits until the program has drawn the cursor
    // disc there: it has seen the move and drawn a frame since.
    void moveAndWaitDisc(int x, int y, double deadline = reactionDeadline) {
        moveTo(x, y);
        Screenshot s;
        bool drawn = waitUntil(
            [&] {
                s = shot();
                return discAt(s, x, y);
            },
            deadline);
        if (!drawn)
            save(s, "no-disc");
        ASSERT_TRUE(drawn) << "no cursor disc around (" << x << ", " << y << ")";
    }

    // Moves the pointer out of the way, the cursor disc with it.
    void park() { ASSERT_NO_FATAL_FAILURE(moveAndWaitDisc(parkX, parkY)); }

    bool pointer(int& x, int& y) {
        CommandResult r = runCommand({"xdotool", "getmouselocation", "--shell"}, commandDeadline);
        if (r.status != 0)
            return false;
        x = numberOnLine(r.output, "X=", "");
        y = numberOnLine(r.output, "Y=", "");
        return x >= 0 && y >= 0;
    }

    bool waitPointerAt(int x, int y, double deadline = reactionDeadline) {
        return waitUntil(
            [&] {
                int px, py;
                return pointer(px, py) && px == x && py == y;
            },
            deadline, 0.01);
    }

    Screenshot shot() { return screen.grab(); }

    void save(const Screenshot& s, const std::string& name) {
        s.save(runFolder(std::string(VARNHOLT_TEST_RUNS) + "/shots") + "/" + name);
    }

    // Starts the program in `workDir` and waits until it shows its window
    // over the whole screen, has the keyboard and draws the cursor disc
    // where the pointer waits.
    void launch(const std::string& workDir, const Descriptors& descriptors = {}) {
        // Away from the parking place, so that going there is a move the
        // program sees.
        moveTo(centreX, centreY);
        std::string error;
        Descriptors withRenderer = descriptors;
        const std::vector<std::string>& picks = GetParam().renderer->environment;
        withRenderer.environment.insert(withRenderer.environment.end(), picks.begin(), picks.end());
        ASSERT_TRUE(program.start(VARNHOLT_PROGRAM, workDir, error, withRenderer)) << error;
        std::string seen;
        window = waitForProgramWindow(screen, program, windowDeadline, seen);
        ASSERT_TRUE(window) << "no window titled \"Varnholt World\" appeared (" << seen << ")";
        int x = -1, y = -1, w = -1, h = -1;
        bool fullScreen = waitUntil(
            [&] {
                return screen.windowGeometry(window, x, y, w, h) && x == 0 && y == 0 &&
                       w == width && h == height;
            },
            fullScreenDeadline);
        ASSERT_TRUE(fullScreen) << "the window did not go full screen: at (" << x << ", " << y
                                << ") size " << w << "x" << h << ", screen " << width << "x"
                                << height;
        xdo({"windowactivate", "--sync", std::to_string(window)});
        ASSERT_NO_FATAL_FAILURE(park());
        ASSERT_TRUE(program.running()) << "the program ended; stderr: " << program.errorOutput();
    }

    // Esc ends the program with status 0.
    void escExitsZero() {
        xdo({"key", "Escape"});
        int status = 0;
        ASSERT_TRUE(program.waitExit(reactionDeadline, status)) << "Esc did not end the program";
        ASSERT_TRUE(WIFEXITED(status))
            << "the program did not exit normally, wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << program.errorOutput();
    }

    // Waits until the program uses next to no processor time: it draws no
    // frames, only the timer ticks.
    bool waitQuiet(double& share) {
        return waitUntil(
            [&] {
                double before = program.cpuSeconds();
                sleepSeconds(quietSample);
                share = (program.cpuSeconds() - before) / quietSample;
                return before >= 0 && share < quietCpuShare;
            },
            quietDeadline, 0);
    }

    // Waits until two pictures in a row, some ticks apart, agree outside the
    // text: nothing on the screen moves any more.
    bool waitStill(Screenshot& still, double deadline = reactionDeadline) {
        Screenshot previous = shot();
        return waitUntil(
            [&] {
                still = shot();
                bool same = differingShare(previous, still, changingRegions(), 8) < 0.0005;
                previous = still;
                return same;
            },
            deadline, 0.05);
    }

    // Waits until the picture matches `reference` again outside the text.
    bool waitPicture(const Screenshot& reference, double& left,
                     double deadline = reactionDeadline) {
        return waitUntil(
            [&] { return (left = differingShare(reference, shot(), changingRegions(), 8)) < 0.01; },
            deadline);
    }

    void launchWithTextures() { ASSERT_NO_FATAL_FAILURE(launch(VARNHOLT_TEXTURE_DIR)); }

    // Mouse-look with the right button, pressed at the parked pointer: the
    // press puts the pointer at the centre, each move's offset from there
    // turns the view on the next tick, which puts the pointer back; the
    // release returns it to the press point. The button stays down until the
    // screen shows what the turn should produce, since a delta the ticks
    // have not applied yet is lost at the release.
    void look(int dx, int dy, const std::function<bool(const Screenshot&)>& produced) {
        int pressX, pressY;
        ASSERT_TRUE(pointer(pressX, pressY));
        ASSERT_FALSE(pressX == centreX && pressY == centreY) << "press away from the centre";
        xdo({"mousedown", "3"});
        ASSERT_TRUE(waitPointerAt(centreX, centreY))
            << "the right press did not centre the pointer";
        // Moves that stay on the screen; the sum is exact whatever the split.
        int reachX = centreX - 2, reachY = centreY - 2;
        int steps = std::max(
            {1, (std::abs(dx) + reachX - 1) / reachX, (std::abs(dy) + reachY - 1) / reachY});
        for (int k = 1; k <= steps; ++k) {
            int sx = dx * k / steps - dx * (k - 1) / steps;
            int sy = dy * k / steps - dy * (k - 1) / steps;
            // The location query orders the move before every later look.
            xdo({"mousemove", std::to_string(centreX + sx), std::to_string(centreY + sy),
                 "getmouselocation"});
            ASSERT_TRUE(waitPointerAt(centreX, centreY))
                << "the look tick did not re-centre the pointer";
        }
        Screenshot s;
        bool turned = waitUntil(
            [&] {
                s = shot();
                return produced(s);
            },
            reactionDeadline);
        if (!turned)
            save(s, "look-not-turned");
        EXPECT_TRUE(turned) << "the look by (" << dx << ", " << dy
                            << ") did not produce the view it should";
        xdo({"mouseup", "3"});
        ASSERT_TRUE(waitPointerAt(pressX, pressY))
            << "the right release did not restore the pointer";
    }

    // The common preparation: turn to yaw 90, pitch 0, where the squares face
    // the camera.
    void turnToFaceSquares() {
        int dx =
            static_cast<int>(std::lround((facingPose.yaw - cameraStartPose.yaw) / degreesPerPixel));
        int dy = static_cast<int>(
            std::lround(-(facingPose.pitch - cameraStartPose.pitch) / degreesPerPixel));
        // Square 100 then faces the camera 50 units ahead: its page shows.
        ScreenBox box = squareOnScreen(facingPose, 100, width, height);
        std::array<double, 3> page{}, beside{};
        auto facing = [&](const Screenshot& s) {
            page = meanOf(s, innerPatch(box));
            beside = s.mean(int(box.x1) + 40, int(box.y0), int(box.x1) + 60, int(box.y1));
            return std::abs(page[2] - beside[2]) + std::abs(page[0] - beside[0]) > 4.0;
        };
        ASSERT_NO_FATAL_FAILURE(look(dx, dy, facing));
        ASSERT_TRUE(facing(shot())) << "square 100 is not where the turned view puts it: page "
                                    << describe(page) << ", beside " << describe(beside);
    }

    ScreenBox box(int index) { return squareOnScreen(facingPose, index, width, height); }

    // Clicks the centre of a square in the facing view and waits until it
    // shows as selected.
    void clickSquare(int index) {
        ScreenBox b = box(index);
        int x = int(std::lround(b.centreX())), y = int(std::lround(b.centreY()));
        xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        park();
        PixelRect patch = innerPatch(b);
        bool selected =
            waitUntil([&] { return isReddish(meanOf(shot(), patch)); }, reactionDeadline);
        ASSERT_TRUE(selected) << "square " << index
                              << " did not turn reddish: " << describe(meanOf(shot(), patch));
    }

    bool waitOutput(const std::function<bool(const std::string&)>& condition, double deadline) {
        return waitUntil([&] { return condition(program.output()); }, deadline, 0.05);
    }

    // Right-most black pixel of a text line whose baseline is `baselineRow`
    // rows from the top, in the left half of the screen; -1 for an empty line.
    int lineRightEdge(const Screenshot& s, int baselineRow) {
        int right = -1;
        for (int y = std::max(0, baselineRow - glyphAscent);
             y <= std::min(height - 1, baselineRow + glyphDescent); ++y)
            for (int x = 0; x < width / 2; ++x)
                if (isBlack(s.at(x, y)))
                    right = std::max(right, x);
        return right;
    }

    std::vector<bool> lineMask(const Screenshot& s, int baselineRow) {
        std::vector<bool> mask;
        for (int y = std::max(0, baselineRow - glyphAscent);
             y <= std::min(height - 1, baselineRow + glyphDescent); ++y)
            for (int x = 0; x < width / 2; ++x)
                mask.push_back(isBlack(s.at(x, y)));
        return mask;
    }

    // Rows from the top of the GL baselines.
    int countRow() const { return height - 1 - countBaseline; }
    int messageRow(int line) const { return messageTopOffset + messageSpacing * line - 1; }

    // Regions that change by themselves: the statistics and the message lines.
    std::vector<PixelRect> changingRegions() const {
        return {{0, height - 1 - fpsBaseline - glyphAscent - 4, width / 2, height},
                {0, 0, width / 2, messageRow(9) + glyphDescent + 4}};
    }

    // Centroid of the reddish pixels outside the changing regions.
    bool reddishCentroid(const Screenshot& s, double& cx, double& cy, long& count) {
        std::vector<PixelRect> skip = changingRegions();
        double sx = 0, sy = 0;
        count = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                if (skip[0].contains(x, y) || skip[1].contains(x, y) || !isReddishPixel(s.at(x, y)))
                    continue;
                sx += x;
                sy += y;
                ++count;
            }
        if (count == 0)
            return false;
        cx = sx / count;
        cy = sy / count;
        return true;
    }

    // ---- scenarios ----

    void missingTexturesAreReportedInOrderAndEscExitsZero() {
        struct EmptyFolder {
            char path[sizeof VARNHOLT_TEST_TMP_DIR "/e2e-empty-XXXXXX"] =
                VARNHOLT_TEST_TMP_DIR "/e2e-empty-XXXXXX";
            bool made = mkdtemp(path) != nullptr;
            ~EmptyFolder() {
                if (made)
                    rmdir(path);
            }
        } folder;
        ASSERT_TRUE(folder.made);
        ASSERT_NO_FATAL_FAILURE(launch(folder.path));
        const std::vector<std::string> expected{
            "failed to open doc.raw",  "failed to open posX.raw",  "failed to open posY.raw",
            "failed to open posZ.raw", "failed to open negX.raw",  "failed to open negY.raw",
            "failed to open negZ.raw", "failed to open ground.raw"};
        EXPECT_EQ(splitLines(program.output()), expected);
        save(shot(), "missing-textures");
        escExitsZero();
    }

    void texturesLoadQuietlyAndEscExitsZero() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        EXPECT_EQ(program.output().find("failed to open"), std::string::npos) << program.output();
        save(shot(), "start-view");
        escExitsZero();
    }

    void clickSelectsTheNearestSquare() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ScreenBox b = box(100);
        int x = int(std::lround(b.centreX())), y = int(std::lround(b.centreY()));
        PickPrediction expected = predictPick(facingPose, x, height - y, 1, 1, width, height);
        ASSERT_FALSE(expected.ambiguous);
        ASSERT_FALSE(expected.hits.empty());
        PixelRect patch = innerPatch(b);
        std::array<double, 3> before = meanOf(shot(), patch);
        EXPECT_FALSE(isReddish(before)) << describe(before);

        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        Screenshot after = shot();
        save(after, "click-selected");
        // Only the nearest square is selected; its neighbour stays as it was.
        EXPECT_FALSE(isReddish(meanOf(after, innerPatch(box(101)))));
        bool reported =
            waitOutput([](const std::string& out) { return reportedHits(out, "one object") >= 0; },
                       reactionDeadline);
        ASSERT_TRUE(reported) << "no \"---selecting one object, N hits total\" line on standard "
                                 "output (is it flushed?); got: \""
                              << program.output() << "\"";
        EXPECT_EQ(reportedHits(program.output(), "one object"), int(expected.hits.size()));
    }

    void rubberBandSelectsEverySquareInside() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        // A band around squares 101 and 102, dragged from its top-right corner.
        ScreenBox b101 = box(101), b102 = box(102);
        int pressX = 0, pressY = 0, releaseX = 0, releaseY = 0;
        PickPrediction expected;
        bool clear = false;
        for (int shift = 0; shift < 12 && !clear; ++shift) {
            pressX = int(b101.x1) + 15 + shift;
            pressY = int(std::min(b101.y0, b102.y0)) - 25 - shift;
            releaseX = int(b102.x0) - 15 - shift;
            releaseY = int(std::max(b101.y1, b102.y1)) + 25 + shift;
            // The region as the program computes it from press and release.
            int cx = (pressX + releaseX) / 2;
            int cy = (2 * height - pressY - releaseY) / 2;
            expected = predictPick(facingPose, cx, cy, std::abs(releaseX - pressX),
                                   std::abs(releaseY - pressY), width, height);
            clear = !expected.ambiguous;
        }
        ASSERT_TRUE(clear) << "no band whose edges are clear of every square";
        ASSERT_NE(std::find(expected.hits.begin(), expected.hits.end(), 101), expected.hits.end());
        ASSERT_NE(std::find(expected.hits.begin(), expected.hits.end(), 102), expected.hits.end());
        // A pixel inside the band near its anchor, on no square.
        int probeX = pressX - 6, probeY = pressY + 6;
        for (int i = 0; i < squareCount; ++i) {
            ScreenBox s = box(i);
            ASSERT_FALSE(s.inFront && probeX >= s.x0 - 1 && probeX <= s.x1 + 1 &&
                         probeY >= s.y0 - 1 && probeY <= s.y1 + 1)
                << "the probe pixel lies on square " << i;
        }
        Screenshot before = shot();
        Rgb clearPixel = before.at(probeX, probeY);

        moveTo(pressX, pressY);
        xdo({"mousedown", "1"});
        constexpr int dragSteps = 8;
        for (int k = 1; k <= dragSteps; ++k) {
            moveTo(pressX + (releaseX - pressX) * k / dragSteps,
                   pressY + (releaseY - pressY) * k / dragSteps);
        }
        auto shaded = [&](const Rgb& c) {
            for (int k = 0; k < 3; ++k)
                if (std::abs(c[k] - clearPixel[k] * (1 - bandAlpha)) > 6)
                    return false;
            return true;
        };
        Screenshot during;
        bool bandShown = waitUntil(
            [&] {
                during = shot();
                return shaded(during.at(probeX, probeY));
            },
            reactionDeadline);
        save(during, "rubber-band");
        EXPECT_TRUE(bandShown) << "the band does not shade the pixel: " << describe(clearPixel)
                               << " -> " << describe(during.at(probeX, probeY));
        xdo({"mouseup", "1"});
        park();

        bool bandGone = waitUntil(
            [&] {
                Rgb c = shot().at(probeX, probeY);
                for (int k = 0; k < 3; ++k)
                    if (std::abs(c[k] - clearPixel[k]) > 3)
                        return false;
                return true;
            },
            reactionDeadline);
        EXPECT_TRUE(bandGone) << "the band stays after the release: "
                              << describe(shot().at(probeX, probeY));
        bool selected = waitUntil(
            [&] {
                Screenshot s = shot();
                return isReddish(meanOf(s, innerPatch(b101))) &&
                       isReddish(meanOf(s, innerPatch(b102)));
            },
            reactionDeadline);
        Screenshot after = shot();
        save(after, "band-selected");
        EXPECT_TRUE(selected) << "squares 101 and 102: "
                              << describe(meanOf(after, innerPatch(b101))) << ", "
                              << describe(meanOf(after, innerPatch(b102)));
        // Every square in the band large enough to judge is selected, and
        // the squares beside it are not.
        for (int i : expected.hits) {
            ScreenBox s = box(i);
            if (s.x1 - s.x0 >= 16) {
                EXPECT_TRUE(isReddish(meanOf(after, innerPatch(s)))) << "square " << i;
            }
        }
        EXPECT_FALSE(isReddish(meanOf(after, innerPatch(box(100)))));
        EXPECT_FALSE(isReddish(meanOf(after, innerPatch(box(103)))));
        bool reported = waitOutput(
            [](const std::string& out) { return reportedHits(out, "multiple objects") >= 0; },
            reactionDeadline);
        ASSERT_TRUE(reported)
            << "no \"---selecting multiple objects, N hits total\" line on standard "
               "output (is it flushed?); got: \""
            << program.output() << "\"";
        EXPECT_EQ(reportedHits(program.output(), "multiple objects"), int(expected.hits.size()));
    }

    void ctrlDragMovesTheSelection() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        double x0 = 0, y0 = 0;
        long n0 = 0;
        ASSERT_TRUE(reddishCentroid(shot(), x0, y0, n0));
        ScreenBox b = box(100);
        int grabX = int(std::lround(b.centreX())), grabY = int(std::lround(b.centreY()));
        // Left and a little down: the square slides along +x and toward the camera.
        const int dragX = -std::min(160, grabX - 80), dragY = std::min(40, height - grabY - 100);

        xdo({"keydown", "ctrl"});
        moveTo(grabX, grabY);
        xdo({"mousedown", "1"});
        constexpr int dragSteps = 8;
        for (int k = 1; k <= dragSteps; ++k)
            moveTo(grabX + dragX * k / dragSteps, grabY + dragY * k / dragSteps);

        // The grab point, the square's centre, follows the pointer; the
        // button stays down until it has, as a user's would.
        double targetX = grabX + dragX, targetY = grabY + dragY;
        double x1 = x0, y1 = y0;
        long n1 = 0;
        auto followed = [&] {
            return reddishCentroid(shot(), x1, y1, n1) &&
                   std::hypot(x1 - targetX, y1 - targetY) < 15;
        };
        bool moved = waitUntil(followed, reactionDeadline);
        xdo({"mouseup", "1"});
        xdo({"keyup", "ctrl"});
        ASSERT_NO_FATAL_FAILURE(park());
        // And it stays there once the button is up.
        moved = moved && waitUntil(followed, reactionDeadline);
        save(shot(), "ctrl-drag");
        EXPECT_TRUE(moved) << "the selection's centroid went from (" << x0 << ", " << y0 << ") to ("
                           << x1 << ", " << y1 << "), the pointer from (" << grabX << ", " << grabY
                           << ") to (" << targetX << ", " << targetY << ")";
        EXPECT_LT(x1 - x0, 0.5 * dragX);
        EXPECT_GT(y1 - y0, 0.5 * dragY);
        // Nearer the camera it covers more of the screen.
        EXPECT_GT(n1, n0);
    }

    void deleteAndAddChangeTheObjectCount() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        Screenshot thousand = shot();
        int right1000 = lineRightEdge(thousand, countRow());
        ASSERT_GT(right1000, 20) << "no object count line";
        std::vector<bool> mask1000 = lineMask(thousand, countRow());

        xdo({"key", "Delete"});
        int right999 = right1000;
        bool narrower = waitUntil(
            [&] { return (right999 = lineRightEdge(shot(), countRow())) < right1000 - 4; },
            reactionDeadline);
        ASSERT_TRUE(narrower) << "the count line kept its width " << right1000 << " after DEL";
        EXPECT_GE(right1000 - right999, digitWidthMin);
        EXPECT_LE(right1000 - right999, digitWidthMax);
        Screenshot deleted = shot();
        EXPECT_FALSE(isReddish(meanOf(deleted, innerPatch(box(100)))))
            << "the deleted square still shows";

        // n brings the count back to 1000: the same text as at start-up.
        xdo({"key", "n"});
        bool restored =
            waitUntil([&] { return lineMask(shot(), countRow()) == mask1000; }, reactionDeadline);
        EXPECT_TRUE(restored) << "after n the count line differs from \"1000\"; right edge "
                              << lineRightEdge(shot(), countRow()) << " against " << right1000;

        // And once more to 1001: other digits, no extra one.
        xdo({"key", "n"});
        bool changed =
            waitUntil([&] { return lineMask(shot(), countRow()) != mask1000; }, reactionDeadline);
        EXPECT_TRUE(changed) << "the second n left the count line as it was";
        EXPECT_LE(std::abs(lineRightEdge(shot(), countRow()) - right1000), digitWidthMin - 1);
    }

    long paleGreenPixels(const Screenshot& s) {
        long count = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                Rgb c = s.at(x, y);
                if (c[1] - c[0] >= paleGreenMargin && c[1] - c[2] >= paleGreenMargin)
                    ++count;
            }
        return count;
    }

    void menuKeysShowAndRemoveTheDemoMenu() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        // The menu opens around the pointer, here over the plain ground.
        const int menuX = width / 3, menuY = centreY;
        ASSERT_NO_FATAL_FAILURE(moveAndWaitDisc(menuX, menuY));
        Screenshot before = shot();
        long greenBefore = paleGreenPixels(before);
        const long screenPixels = long(width) * height;

        xdo({"key", "e"});
        Screenshot menu;
        bool shown = waitUntil(
            [&] {
                menu = shot();
                return paleGreenPixels(menu) > greenBefore + screenPixels / 50;
            },
            reactionDeadline);
        save(menu, "menu");
        ASSERT_TRUE(shown) << "no pale green discs after e: " << paleGreenPixels(menu) << " pixels";
        // The discs surround the pointer: some lie on each side of it.
        long left = 0, right = 0;
        for (int y = 0; y < menu.height; y += 2)
            for (int x = 0; x < menu.width; x += 2) {
                Rgb c = menu.at(x, y);
                if (c[1] - c[0] >= paleGreenMargin && c[1] - c[2] >= paleGreenMargin) {
                    if (x < menuX)
                        ++left;
                    else
                        ++right;
                }
            }
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);

        xdo({"key", "r"});
        bool removed =
            waitUntil([&] { return differingShare(before, shot(), changingRegions(), 8) < 0.001; },
                      reactionDeadline);
        Screenshot after = shot();
        EXPECT_TRUE(removed) << "after r the picture differs from before e in "
                             << 100 * differingShare(before, after, changingRegions(), 8)
                             << " % of the pixels";
        EXPECT_LE(paleGreenPixels(after), greenBefore + 10);
    }

    void texturesKeyShowsTheSkyTexture() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        // The upper quarter of the facing view is all sky.
        PixelRect sky{10, 10, width - 10, height / 4};
        std::array<double, 3> grey = meanOf(shot(), sky);
        for (double c : grey)
            EXPECT_NEAR(c, plainGrey, 4) << "the sky is not plain grey: " << describe(grey);

        xdo({"key", "t"});
        std::array<double, 3> blue = grey;
        bool bluish = waitUntil(
            [&] {
                blue = meanOf(shot(), sky);
                return blue[2] - blue[0] > 15 &&
                       std::abs(blue[2] - plainGrey) + std::abs(blue[0] - plainGrey) > 15;
            },
            reactionDeadline);
        save(shot(), "textured-sky");
        EXPECT_TRUE(bluish) << "the sky after t: " << describe(blue);
    }

    void bookmarkKeysWriteMessageLineFive() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        int line5 = messageRow(5);
        EXPECT_EQ(lineRightEdge(shot(), line5), -1) << "message line 5 is not empty at start-up";

        xdo({"key", "alt+3"});
        int stored = -1;
        bool written = waitUntil([&] { return (stored = lineRightEdge(shot(), line5)) > 0; },
                                 reactionDeadline);
        ASSERT_TRUE(written) << "ALT+3 wrote nothing on message line 5";
        // The whole line: two pictures in a row agree on it.
        ASSERT_TRUE(waitUntil(
            [&] {
                int previous = stored;
                return (stored = lineRightEdge(shot(), line5)) == previous;
            },
            reactionDeadline));
        save(shot(), "bookmarked");

        xdo({"key", "3"});
        int recalled = stored;
        bool rewritten = waitUntil(
            [&] { return (recalled = lineRightEdge(shot(), line5)) != stored; }, reactionDeadline);
        ASSERT_TRUE(rewritten) << "3 left message line 5 as it was";
        // "Recalled Location: 3" is shorter than "Bookmarked Location: 3".
        EXPECT_GT(recalled, 0);
        EXPECT_LT(recalled, stored - 10);
    }

    // Stores a bookmark with `storeKey`, flies away with Up held, and checks
    // that `recallKey` flies back to the stored view.
    void storeFlyAwayAndRecall(const std::string& storeKey, const std::string& recallKey) {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        int line5 = messageRow(5);
        xdo({"key", storeKey});
        ASSERT_TRUE(waitUntil([&] { return lineRightEdge(shot(), line5) > 0; }, reactionDeadline))
            << storeKey << " wrote no message";
        Screenshot stored = shot();
        std::vector<PixelRect> changing = changingRegions();

        // Up is held until the flight shows, however long that takes.
        xdo({"keydown", "Up"});
        double moved = 0;
        bool changed =
            waitUntil([&] { return (moved = differingShare(stored, shot(), changing, 24)) > 0.02; },
                      flightDeadline);
        xdo({"keyup", "Up"});
        save(shot(), "after-arrow");
        ASSERT_TRUE(changed) << "holding Up changed only " << 100 * moved << " % of the picture";

        xdo({"key", recallKey});
        double left = 1;
        bool back =
            waitUntil([&] { return (left = differingShare(stored, shot(), changing, 24)) < 0.001; },
                      flightDeadline, 0.1);
        save(shot(), "recalled");
        EXPECT_TRUE(back) << "after " << recallKey << " " << 100 * left
                          << " % of the picture differs from the stored view";
        EXPECT_TRUE(program.running()) << recallKey << " ended the program";
    }

    void arrowKeysMoveAndRecallFliesBack() { storeFlyAwayAndRecall("alt+1", "1"); }

    void rightDragTurnsTheViewAndReturnsThePointer() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        const int pressX = width / 5, pressY = height / 3;
        ASSERT_NO_FATAL_FAILURE(moveAndWaitDisc(pressX, pressY));
        Screenshot before = shot();
        auto turned = [&](const Screenshot& s) {
            return differingShare(before, s, changingRegions(), 24) > 0.02;
        };
        ASSERT_NO_FATAL_FAILURE(look(100, 30, turned));
        int x = -1, y = -1;
        ASSERT_TRUE(pointer(x, y));
        EXPECT_EQ(x, pressX);
        EXPECT_EQ(y, pressY);
        Screenshot after = shot();
        save(after, "right-drag");
        EXPECT_TRUE(turned(after)) << "the view did not turn";
    }

    // ---- keys as the user pressed them ----

    // X hands CTRL+8 over as 127, the code of DEL: with a selection it must
    // still be bookmark 8's recall, as 8 alone is, and delete nothing.
    void ctrlDigitRecallsAndDeletesNothing() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        std::vector<bool> mask1000 = lineMask(shot(), countRow());
        int line5 = messageRow(5);
        ASSERT_EQ(lineRightEdge(shot(), line5), -1) << "message line 5 is not empty";

        xdo({"key", "ctrl+8"});
        bool recalled =
            waitUntil([&] { return lineRightEdge(shot(), line5) > 0; }, reactionDeadline);
        // A pointer move drawn after the key: the ticks that would delete have run.
        ASSERT_NO_FATAL_FAILURE(moveAndWaitDisc(parkX - 200, parkY - 100));
        Screenshot after = shot();
        save(after, "ctrl-8");
        EXPECT_TRUE(recalled) << "CTRL+8 wrote no message on line 5";
        EXPECT_EQ(lineMask(after, countRow()), mask1000) << "CTRL+8 changed the object count";
        EXPECT_TRUE(isReddish(meanOf(after, innerPatch(box(100)))))
            << "square 100 is no longer shown selected";
    }

    // CTRL+ALT+3 reaches the program as 27, the code of Esc: it is still a
    // recall of what ALT+3 stored.
    void ctrlAltDigitRecallsWhatAltStored() { storeFlyAwayAndRecall("alt+3", "ctrl+alt+3"); }

    void ctrlDeleteDeletesTheSelection() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        int right1000 = lineRightEdge(shot(), countRow());
        ASSERT_GT(right1000, 20) << "no object count line";
        xdo({"key", "ctrl+Delete"});
        int right999 = right1000;
        bool narrower = waitUntil(
            [&] { return (right999 = lineRightEdge(shot(), countRow())) < right1000 - 4; },
            reactionDeadline);
        EXPECT_TRUE(narrower) << "the count line kept its width " << right1000
                              << " after CTRL+Delete";
    }

    void ctrlEscQuitsAsEscDoes() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        xdo({"key", "ctrl+Escape"});
        int status = 0;
        ASSERT_TRUE(program.waitExit(reactionDeadline, status))
            << "CTRL+Esc did not end the program";
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << program.errorOutput();
    }

    // ] held, then CTRL: its release arrives as CTRL+], code 29, and must
    // still let go of the grow key.
    void heldGrowKeyLetsGoUnderCtrl() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        double cx = 0, cy = 0;
        long n0 = 0, n = 0;
        ASSERT_TRUE(reddishCentroid(shot(), cx, cy, n0));
        xdo({"keydown", "bracketright"});
        bool grew = waitUntil([&] { return reddishCentroid(shot(), cx, cy, n) && n > 2 * n0; },
                              reactionDeadline);
        xdo({"keydown", "ctrl"});
        xdo({"keyup", "bracketright"});
        xdo({"keyup", "ctrl"});
        ASSERT_TRUE(grew) << "holding ] did not grow the selection: " << n0 << " -> " << n;
        Screenshot still;
        bool stopped = waitStill(still);
        save(still, "grow-let-go");
        long n1 = 0;
        reddishCentroid(still, cx, cy, n1);
        EXPECT_TRUE(stopped) << "the selection kept growing after ] was released under CTRL";
        EXPECT_LT(n1, long(width) * height / 4)
            << "the selection grew to " << n1 << " pixels after ] was released under CTRL";
    }

    // Down held while the focus moves to another window, and released
    // there: the program never sees the release, and must stop all the same.
    void heldArrowLetsGoWhenTheFocusMoves() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        Screenshot before = shot();
        xdo({"keydown", "Down"});
        double moved = 0;
        bool changed = waitUntil(
            [&] { return (moved = differingShare(before, shot(), changingRegions(), 24)) > 0.02; },
            reactionDeadline);
        XWindowId other = screen.otherWindow(width - 260, 60, 200, 150);
        xdo({"windowactivate", "--sync", std::to_string(other)});
        xdo({"keyup", "Down"});
        screen.uncover(other);
        xdo({"windowactivate", "--sync", std::to_string(window)});
        ASSERT_TRUE(changed) << "holding Down changed only " << 100 * moved << " % of the picture";
        Screenshot still;
        bool stopped = waitStill(still);
        save(still, "focus-let-go");
        EXPECT_TRUE(stopped) << "the camera kept flying after Down was released in another window";
    }

    // ---- hostile surroundings ----

    // With any of the standard descriptors closed, the program's lines (a
    // missing texture on standard output, a short one on standard error, a
    // pick summary) must not land in the X connection, which would take the
    // lowest free number.
    void closedDescriptors(const std::vector<int>& closed) {
        TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        folder.linkTexturesBut({"ground.raw", "posX.raw"});
        std::ofstream(folder.path + "/posX.raw") << std::string(1000, '\x40');
        Descriptors descriptors;
        descriptors.closed = closed;
        ASSERT_NO_FATAL_FAILURE(launch(folder.path, descriptors));
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        escExitsZero();
    }
    void closedStandardOutputNeitherHangsNorLosesInput() { closedDescriptors({1}); }
    void closedStandardErrorNeitherHangsNorLosesInput() { closedDescriptors({2}); }

    // `varnholt-world | head -1`: the reader takes one line and goes; the
    // lines after it fail, and the program carries on.
    void brokenPipeOnStandardOutputKeepsTheProgramRunning() {
        TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        folder.linkTexturesBut({"ground.raw"});
        Descriptors descriptors;
        descriptors.stdoutToPipe = true;
        ASSERT_NO_FATAL_FAILURE(launch(folder.path, descriptors));
        EXPECT_EQ(program.readPipeLine(reactionDeadline), "failed to open ground.raw\n");
        program.closePipe();
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        // Each pick writes a summary into the broken pipe.
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        ASSERT_NO_FATAL_FAILURE(clickSquare(101));
        ASSERT_TRUE(program.running()) << "the program ended at a write into the broken pipe";
        escExitsZero();
    }

    // A texture name that is a FIFO with no writer: start-up goes on, and the
    // name is reported as one that cannot be opened.
    void fifoTextureIsReportedAndDoesNotBlockStartUp() {
        TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        folder.linkTexturesBut({"doc.raw"});
        ASSERT_EQ(mkfifo((folder.path + "/doc.raw").c_str(), 0644), 0);
        ASSERT_NO_FATAL_FAILURE(launch(folder.path));
        EXPECT_EQ(program.output(), "failed to open doc.raw\n");
        escExitsZero();
    }

    // Minimised or covered, the window draws nothing and the program goes
    // quiet; shown again, it draws at once.
    void minimisedOrCoveredWindowDrawsNothingUntilShown() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        Screenshot before = shot();
        double share = 0, left = 1;

        xdo({"windowminimize", "--sync", std::to_string(window)});
        EXPECT_TRUE(waitQuiet(share))
            << "minimised, the program still uses " << 100 * share << " % of a core";
        xdo({"windowactivate", "--sync", std::to_string(window)});
        EXPECT_TRUE(waitPicture(before, left))
            << "restored, " << 100 * left << " % of the picture differs from before";

        XWindowId cover = screen.cover();
        EXPECT_TRUE(waitQuiet(share))
            << "covered, the program still uses " << 100 * share << " % of a core";
        screen.uncover(cover);
        EXPECT_TRUE(waitPicture(before, left))
            << "uncovered, " << 100 * left << " % of the picture differs from before";
        escExitsZero();
    }

    // Out of full screen and resized far past what the GL can draw: the
    // window manager keeps the window to the largest size the program named,
    // so it is never seen larger; the program draws at that size, and full
    // screen again it draws the view it started with.
    void hugeWindowIsHeldToADrawableSize() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        Screenshot before = shot();
        int x = 0, y = 0, w = 0, h = 0;
        screen.setFullScreen(window, false);
        ASSERT_TRUE(waitUntil(
            [&] { return screen.windowGeometry(window, x, y, w, h) && (x != 0 || y != 0); },
            reactionDeadline))
            << "the window manager kept the window full screen";
        constexpr int largestDrawable = 16384;  // the GL's largest viewport under llvmpipe
        int hintedWidth = 0, hintedHeight = 0;
        ASSERT_TRUE(screen.largestSize(window, hintedWidth, hintedHeight))
            << "the window names no largest size";
        EXPECT_EQ(hintedWidth, largestDrawable);
        EXPECT_EQ(hintedHeight, largestDrawable);

        screen.resize(window, 32766, 32766);
        int widest = 0, tallest = 0;
        bool held = waitUntil(
            [&] {
                if (!program.running() || !screen.windowGeometry(window, x, y, w, h))
                    return false;
                widest = std::max(widest, w);
                tallest = std::max(tallest, h);
                return w == largestDrawable && h == largestDrawable;
            },
            reactionDeadline);
        ASSERT_TRUE(program.running()) << "the program ended; stderr: " << program.errorOutput();
        EXPECT_TRUE(held) << "the window is " << w << "x" << h;
        EXPECT_LE(widest, largestDrawable) << "the window was seen " << widest << " wide";
        EXPECT_LE(tallest, largestDrawable) << "the window was seen " << tallest << " tall";

        // A frame of that size takes seconds under llvmpipe. The disc at the
        // pointer shows the program draws, and flips rows at the new height.
        ASSERT_NO_FATAL_FAILURE(moveAndWaitDisc(centreX, centreY, hugeFrameDeadline));
        save(shot(), "huge-window");

        // The pointer moves once the window is back where full screen puts
        // it: the program places the disc where the move was reported.
        screen.setFullScreen(window, true);
        ASSERT_TRUE(waitUntil(
            [&] {
                return screen.windowGeometry(window, x, y, w, h) && x == 0 && y == 0 &&
                       w == width && h == height;
            },
            reactionDeadline))
            << "full screen again, the window is at (" << x << ", " << y << ") size " << w << "x"
            << h;
        ASSERT_NO_FATAL_FAILURE(moveAndWaitDisc(parkX, parkY, hugeFrameDeadline));
        double left = 1;
        EXPECT_TRUE(waitPicture(before, left, hugeFrameDeadline))
            << "full screen again, " << 100 * left << " % of the picture differs from the start";
        escExitsZero();
    }

    // A reader that never reads: the pipe is full before the program starts.
    // The picks' lines wait in the program, the frames go on, and Esc still
    // ends it with status 0, saying on standard error what was dropped.
    void fullUnreadOutputNeverStopsTheFrame() {
        Descriptors descriptors;
        descriptors.stdoutToPipe = true;
        descriptors.pipeFull = true;
        ASSERT_NO_FATAL_FAILURE(launch(VARNHOLT_TEXTURE_DIR, descriptors));
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        ASSERT_NO_FATAL_FAILURE(clickSquare(101));
        ASSERT_NO_FATAL_FAILURE(escExitsZero());
        EXPECT_NE(program.errorOutput().find("standard output fell behind; 2 lines dropped\n"),
                  std::string::npos)
            << "stderr: " << program.errorOutput();
    }

    // A reader that takes its time gets every line, in order.
    void slowReaderGetsEveryLineInOrder() {
        TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        Descriptors descriptors;
        descriptors.stdoutToPipe = true;
        ASSERT_NO_FATAL_FAILURE(launch(folder.path, descriptors));
        for (const char* name : {"doc.raw", "posX.raw", "posY.raw", "posZ.raw", "negX.raw",
                                 "negY.raw", "negZ.raw", "ground.raw"}) {
            sleepSeconds(0.2);  // the reader's own pace
            EXPECT_EQ(program.readPipeLine(reactionDeadline),
                      std::string("failed to open ") + name + "\n");
        }
        ASSERT_NO_FATAL_FAILURE(escExitsZero());
        EXPECT_EQ(program.readPipeLine(reactionDeadline), "") << "a line after the last one";
    }

    // Killed by SIGSEGV, the program leaves one line naming it and dies by
    // it, so whoever waits for it sees the signal. Built with a sanitizer
    // (this test is built as the program is) it leaves the signal to it,
    // whose report has the stack.
    void fatalSignalLeavesALineAndDiesByIt() {
        ASSERT_NO_FATAL_FAILURE(launchWithTextures());
        ASSERT_EQ(::kill(program.pid, SIGSEGV), 0);
        int status = 0;
        ASSERT_TRUE(program.waitExit(reactionDeadline, status)) << "SIGSEGV did not end it";
        std::string errors = program.errorOutput();
        if (sanitizerOwns(SIGSEGV)) {
            EXPECT_TRUE(endedBySanitizer(status))
                << "wait status " << status << "; stderr: " << errors;
            EXPECT_NE(errors.find("Sanitizer: SEGV on unknown address"), std::string::npos)
                << "stderr: " << errors;
            EXPECT_NE(errors.find("#0 "), std::string::npos) << "no stack; stderr: " << errors;
            EXPECT_EQ(errors.find("fatal signal SIGSEGV"), std::string::npos)
                << "stderr: " << errors;
            return;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV)
            << "wait status " << status << "; stderr: " << errors;
        EXPECT_NE(errors.find("fatal signal SIGSEGV"), std::string::npos) << "stderr: " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "stderr: " << errors;
    }

    // Standard output on a full disk: the pick lines are lost, one line on
    // standard error says why, once, and the program goes on.
    void fullDiskOnStandardOutputIsSaidOnce() {
        Descriptors descriptors;
        descriptors.stdoutFile = "/dev/full";
        ASSERT_NO_FATAL_FAILURE(launch(VARNHOLT_TEXTURE_DIR, descriptors));
        ASSERT_NO_FATAL_FAILURE(turnToFaceSquares());
        ASSERT_NO_FATAL_FAILURE(clickSquare(100));
        ASSERT_NO_FATAL_FAILURE(clickSquare(101));
        ASSERT_NO_FATAL_FAILURE(escExitsZero());
        EXPECT_EQ(program.errorOutput(), "varnholt-world: standard output failed (No space left "
                                         "on device); nothing more is written to it\n");
    }

    // Standard output on a file under a size limit, as ulimit -f sets it for
    // a shell's children: the eight start-up lines do not fit, and the write
    // that reaches the limit fails rather than ends the program. The limit
    // holds for standard error's file too, which has room for the one line.
    void fileSizeLimitOnStandardOutputIsSaidOnce() {
        TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        Descriptors descriptors;
        descriptors.fileSizeLimit = 100;
        ASSERT_NO_FATAL_FAILURE(launch(folder.path, descriptors));
        const std::string note = "varnholt-world: standard output failed (File too large); "
                                 "nothing more is written to it\n";
        EXPECT_TRUE(waitUntil([&] { return program.errorOutput() == note; }, reactionDeadline))
            << "stderr: " << program.errorOutput();
        std::string expected;
        for (const char* name : {"doc.raw", "posX.raw", "posY.raw", "posZ.raw", "negX.raw",
                                 "negY.raw", "negZ.raw", "ground.raw"})
            expected += std::string("failed to open ") + name + "\n";
        EXPECT_EQ(program.output(), expected.substr(0, 100));
        ASSERT_NO_FATAL_FAILURE(escExitsZero());
        EXPECT_EQ(program.errorOutput(), note);
    }
};

TEST_P(EndToEnd, Scenario) { (this->*GetParam().run)(); }

// A row names its scenario once, by the method that plays it; the test is
// called after it, with a capital.
#define SCENARIO(method)                                                                           \
    Scenario { #method, &EndToEnd::method }
#define SCENARIO_ON(method, renderer)                                                              \
    Scenario { #method, &EndToEnd::method, renderer }

std::string testName(const ::testing::TestParamInfo<Scenario>& info) {
    std::string name = info.param.name;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// clang-format off
const Scenario scenarios[] = {
    SCENARIO(missingTexturesAreReportedInOrderAndEscExitsZero),
    SCENARIO(texturesLoadQuietlyAndEscExitsZero),
    SCENARIO(clickSelectsTheNearestSquare),
    SCENARIO(rubberBandSelectsEverySquareInside),
    SCENARIO(ctrlDragMovesTheSelection),
    SCENARIO(deleteAndAddChangeTheObjectCount),
    SCENARIO(menuKeysShowAndRemoveTheDemoMenu),
    SCENARIO(texturesKeyShowsTheSkyTexture),
    SCENARIO(bookmarkKeysWriteMessageLineFive),
    SCENARIO(arrowKeysMoveAndRecallFliesBack),
    SCENARIO(rightDragTurnsTheViewAndReturnsThePointer),
    SCENARIO(closedStandardOutputNeitherHangsNorLosesInput),
    SCENARIO(closedStandardErrorNeitherHangsNorLosesInput),
    SCENARIO(brokenPipeOnStandardOutputKeepsTheProgramRunning),
    SCENARIO(fifoTextureIsReportedAndDoesNotBlockStartUp),
    SCENARIO(minimisedOrCoveredWindowDrawsNothingUntilShown),
    SCENARIO(hugeWindowIsHeldToADrawableSize),
    SCENARIO(ctrlDigitRecallsAndDeletesNothing),
    SCENARIO(ctrlAltDigitRecallsWhatAltStored),
    SCENARIO(ctrlDeleteDeletesTheSelection),
    SCENARIO(ctrlEscQuitsAsEscDoes),
    SCENARIO(heldGrowKeyLetsGoUnderCtrl),
    SCENARIO(heldArrowLetsGoWhenTheFocusMoves),
    SCENARIO(fullUnreadOutputNeverStopsTheFrame),
    SCENARIO(slowReaderGetsEveryLineInOrder),
    SCENARIO(fatalSignalLeavesALineAndDiesByIt),
    SCENARIO(fullDiskOnStandardOutputIsSaidOnce),
    SCENARIO(fileSizeLimitOnStandardOutputIsSaidOnce),
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Program, EndToEnd, ::testing::ValuesIn(scenarios), testName);

// The renderer rows (tests/Renderers.h): the picks that must come out on
// softpipe as on llvmpipe, through the real program's selection buffer,
// which is where softpipe's own vertex compiler hangs.
const Renderer* const softpipe = rendererNamed("softpipe");
// clang-format off
const Scenario softpipeScenarios[] = {
    SCENARIO_ON(clickSelectsTheNearestSquare, softpipe),
    SCENARIO_ON(rubberBandSelectsEverySquareInside, softpipe),
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Softpipe, EndToEnd, ::testing::ValuesIn(softpipeScenarios), testName);

}  // namespace

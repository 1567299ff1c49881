// The batched pass against the per-object reference at views drawn at
// random: over the grid and around it, close up and far off, at the far
// corner of the position box, a hundredth of a unit off the listed scenes,
// with textures off and on, squares grown, shrunk, selected, dragged and
// seen edge-on. Each view is drawn both ways through the real frame and
// every pixel compared; each pixel more than 1/255 apart is placed against
// the outlines of what the frame drew.
//
// VARNHOLT_BATCH_SEED=n draws another table; the views of one seed are the
// same however the table is split into shards.
#include "objects/Bounds.h"
#include "tests/BatchComparison.h"
#include "tests/Renderers.h"
#include "tests/SeededRandom.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// ---- what the two ways may measure apart ----------------------------------

// The bound the pass is described by (world/ObjectPass.h). A pixel more
// than 1/255 apart lies on an edge, its centre within this many
// pixels of the outline of a square, a marker, a cube's section or the
// ground line of a grown square, where one way shows the square and the
// other what lies behind. A view has no more of them than the window is
// wide: as many as one edge lying along a row of pixel centres changes.
constexpr double edgeReachPixels = 1.5;
constexpr std::size_t edgePixelsPerView = testWindowWidth;
// Off the edges, only the pixels of one of the driver's 2 x 2 blocks in a
// view, by any amount: a far square's texture where its level of detail,
// which the driver works out per block from the rounded corners, lies at
// the switch between two mipmap levels.
constexpr std::size_t insideBlocksPerView = 1;

// ---- the table ---------------------------------------------------------------

constexpr std::uint64_t defaultSeed = 20270104;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif
// Views per shard and shards: ctest runs the shards side by side. The
// sanitizer's tree, three times slower, draws half of them; a row of a
// slower renderer than the reference draws every fourth view of each shard.
constexpr int viewsPerShard = 25;
constexpr int shardCount = sanitized ? 10 : 20;
int viewStep() { return theTestRenderer == &referenceRenderer() ? 1 : 4; }

// VARNHOLT_BATCH_VIEW=n draws view n of the table alone, in shard 0.
int onlyView() {
    const char* text = std::getenv("VARNHOLT_BATCH_VIEW");
    return text && *text ? std::atoi(text) : -1;
}

// ---- outlines -----------------------------------------------------------------

// The frame's transform from the scene to the window, in double precision.
struct WindowTransform {
    double m[16];  // projection times view, column by column

    void load(Camera& camera) {
        double projection[16], view[16];
        loadView(camera);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, view);
        glLoadIdentity();
        multiplyMatrices(projection, view, m);
    }
    void clip(const double p[3], double out[4]) const {
        for (int r = 0; r < 4; ++r)
            out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    }
};

// The outlines that may show in the window, as segments in window pixels.
struct Outlines {
    struct Segment {
        double x0, y0, x1, y1;
    };
    std::vector<Segment> segments;
    const WindowTransform* to = nullptr;

    // The part of the scene's segment a..b in front of the near plane, in
    // the window.
    void add(const double a[3], const double b[3]) {
        double ca[4], cb[4];
        to->clip(a, ca);
        to->clip(b, cb);
        // In front of the near plane: z + w >= 0.
        const double da = ca[2] + ca[3], db = cb[2] + cb[3];
        if (da < 0 && db < 0)
            return;
        if (da < 0 || db < 0) {
            const double t = da / (da - db);
            double* behind = da < 0 ? ca : cb;
            for (int i = 0; i < 4; ++i)
                behind[i] = ca[i] + t * (cb[i] - ca[i]);
        }
        if (!(ca[3] > 0) || !(cb[3] > 0))
            return;
        auto window = [](const double c[4], double& x, double& y) {
            x = (c[0] / c[3] + 1.0) * 0.5 * testWindowWidth;
            y = (c[1] / c[3] + 1.0) * 0.5 * testWindowHeight;
        };
        Segment s;
        window(ca, s.x0, s.y0);
        window(cb, s.x1, s.y1);
        segments.push_back(s);
    }
    // A closed polygon's edges, and where its plane meets the near plane.
    void addPolygon(const double (*corners)[3], int count) {
        for (int i = 0; i < count; ++i)
            add(corners[i], corners[(i + 1) % count]);
        std::vector<std::array<double, 3>> onNear;
        for (int i = 0; i < count; ++i) {
            const double* a = corners[i];
            const double* b = corners[(i + 1) % count];
            double ca[4], cb[4];
            to->clip(a, ca);
            to->clip(b, cb);
            const double da = ca[2] + ca[3], db = cb[2] + cb[3];
            if ((da < 0) != (db < 0)) {
                const double t = da / (da - db);
                onNear.push_back(
                    {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])});
            }
        }
        // Nudged to the near plane's front, so the segment is kept.
        if (onNear.size() == 2)
            addNearSegment(onNear[0].data(), onNear[1].data());
    }
    void addNearSegment(const double a[3], const double b[3]) {
        double ca[4], cb[4];
        to->clip(a, ca);
        to->clip(b, cb);
        if (!(ca[3] > 0) || !(cb[3] > 0))
            return;
        Segment s;
        s.x0 = (ca[0] / ca[3] + 1.0) * 0.5 * testWindowWidth;
        s.y0 = (ca[1] / ca[3] + 1.0) * 0.5 * testWindowHeight;
        s.x1 = (cb[0] / cb[3] + 1.0) * 0.5 * testWindowWidth;
        s.y1 = (cb[1] / cb[3] + 1.0) * 0.5 * testWindowHeight;
        segments.push_back(s);
    }

    void addObject(const SceneObject& o) {
        const double x = o.x, y = o.y, z = o.z, size = o.size;
        if (o.shape == ObjectShape::TexturedSquare) {
            const double h = 0.5 * size;
            const double square[4][3] = {
                {x - h, y - h, z}, {x + h, y - h, z}, {x + h, y + h, z}, {x - h, y + h, z}};
            addPolygon(square, 4);
            // Grown down into the ground: where it meets the plane y = 0.
            if (y - h < 0 && y + h > 0) {
                const double a[3] = {x - h, 0, z}, b[3] = {x + h, 0, z};
                add(a, b);
            }
        }
        // The marker's diamond and its four spokes.
        const double m = SceneObject::markerHeight;
        const double centre[3] = {x, m, z};
        const double diamond[4][3] = {
            {x + size, m, z}, {x, m, z - size}, {x - size, m, z}, {x, m, z + size}};
        addPolygon(diamond, 4);
        for (const auto& corner : diamond)
            add(centre, corner);
    }
    // Where a cube's faces meet a square's plane z = const: squares and
    // cubes tie in depth along that line.
    void addCubeSection(const SceneObject& cube, double planeZ) {
        const double h = 0.5 * cube.size;
        if (!(std::fabs(planeZ - cube.z) < h))
            return;
        const double x = cube.x, y = cube.y;
        const double section[4][3] = {{x - h, y - h, planeZ},
                                      {x + h, y - h, planeZ},
                                      {x + h, y + h, planeZ},
                                      {x - h, y + h, planeZ}};
        addPolygon(section, 4);
    }

    // The distance from the centre of pixel (px, py) to the nearest outline.
    double distance(int px, int py) const {
        const double cx = px + 0.5, cy = py + 0.5;
        double nearest = HUGE_VAL;
        for (const Segment& s : segments) {
            const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
            const double length2 = dx * dx + dy * dy;
            double t = length2 > 0 ? ((cx - s.x0) * dx + (cy - s.y0) * dy) / length2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(cx - (s.x0 + t * dx), cy - (s.y0 + t * dy)));
        }
        return nearest;
    }
};

// ---- the views -----------------------------------------------------------------

// Poses of the listed scenes, each of which a view may sit a hundredth off.
const CameraPose listedPoses[] = {
    {-200, 150, 250, 0, -20}, {-100, 60, 250, 0, -15}, {400, 20, 250, 30, -10},
    {36, 14, -40, 90, -5},    {-6, 10, 2, 20, 0},      {900, 40, 300, 180, -10},
};

class BatchesAtRandom : public Batches, public ::testing::WithParamInterface<int> {
protected:
    // Sets up view `index` of the table; what it is, in words.
    std::string setUpView(std::uint64_t seed, int index) {
        Random r(seed * 1000003u + static_cast<std::uint64_t>(index));
        World& world = *app.world;
        Camera& camera = *app.camera;
        char words[256];
        CameraPose pose{0, 0, 0, 0, 0};
        const char* where;
        const double kind = r.unit();
        if (kind < 0.35) {
            where = "over the grid";
            pose = poseOverTheGrid(r);
        } else if (kind < 0.6) {
            where = "close up";
            const SceneObject& o = *world.objects[r.below(world.objects.size())];
            pose = poseCloseTo(r, o.x, o.y, o.z, 20);
        } else if (kind < 0.75) {
            where = "a hundredth off a listed pose";
            pose = listedPoses[r.below(std::size(listedPoses))];
            pose.x += r.floatBetween(-0.01, 0.01);
            pose.y += r.floatBetween(-0.01, 0.01);
            pose.z += r.floatBetween(-0.01, 0.01);
            pose.yaw += r.floatBetween(-0.01, 0.01);
            pose.pitch += r.floatBetween(-0.01, 0.01);
        } else if (kind < 0.9) {
            // Forty squares dragged to a corner of the box, seen from near:
            // the coordinates in play are large.
            where = "at a corner of the box";
            const float sx = r.chance(0.5) ? 4970.0f : -4990.0f;
            const float sz = r.chance(0.5) ? 4990.0f : -4980.0f;
            for (std::size_t k = 0; k < 40; ++k) {
                SceneObject* o = world.objects[k];
                o->x = sx + 4.0f * (k % 10) + 0.37f * k;
                o->y = 10.0f + 0.13f * k;
                o->z = sz + 2.5f * (k / 10);
            }
            const SceneObject& o = *world.objects[r.below(40)];
            pose = poseCloseTo(r, o.x, o.y, o.z, 25);
            world.groundOffsetX = 0, world.groundOffsetZ = 0;
        } else {
            where = "around the grid, anywhere in the box";
            pose = {r.floatBetween(-5000, 5000), r.floatBetween(1.1, 1000),
                    r.floatBetween(-5000, 5000), r.floatBetween(-180, 180),
                    r.floatBetween(-89.9, 89.9)};
            if (r.chance(0.7))
                lookToward(pose, r.between(0, gridFarX), 10, r.between(0, gridFarZ));
        }
        camera.setPose(pose);

        std::string changes;
        world.texturesEnabled = r.chance(0.5);
        if (world.texturesEnabled)
            changes += ", textures on";
        if (r.chance(0.15)) {
            world.groundLit = true;
            changes += ", the ground lit";
        }
        if (r.chance(0.35)) {
            const std::size_t step = 1 + r.below(40);
            const float size = r.logBetween(0.05, 3000);
            for (std::size_t k = r.below(step); k < world.objects.size(); k += step)
                world.objects[k]->size = size;
            std::snprintf(words, sizeof words, ", every %zu-th grown to %g", step,
                          static_cast<double>(size));
            changes += words;
        }
        if (r.chance(0.2)) {
            const std::size_t first = r.below(world.objects.size());
            const std::size_t count = 1 + r.below(20);
            select(first, count);
            changes += ", a selection";
        }
        if (r.chance(0.2)) {
            const std::size_t first = r.below(world.objects.size());
            const std::size_t count = 1 + r.below(20);
            const float size = r.chance(0.5) ? 3.0f : r.logBetween(0.5, 30);
            drag(first, count, size);
            std::snprintf(words, sizeof words, ", %zu from %zu dragged at size %g", count, first,
                          static_cast<double>(size));
            changes += words;
        }
        if (r.chance(0.2)) {
            // Squares in the eye's plane z = const, in front of it.
            const std::size_t count = 1 + r.below(5);
            for (std::size_t i = 0; i < count; ++i) {
                SceneObject* o = world.objects[r.below(world.objects.size())];
                const double ahead = r.between(2, 60);
                o->x = static_cast<float>(pose.x + ahead * std::cos(pose.yaw * 3.1415926 / 180));
                o->y = pose.y + r.floatBetween(-3, 3);
                o->z = pose.z;
            }
            changes += ", squares edge-on";
        }
        if (r.chance(0.1)) {
            for (int i = 0; i < 4; ++i)
                addCube(pose.x + r.floatBetween(-30, 30), pose.y + r.floatBetween(-5, 5),
                        pose.z + r.floatBetween(-30, 30))
                    ->size = r.logBetween(0.5, 10);
            changes += ", cubes";
        }
        std::snprintf(words, sizeof words,
                      "view %d, %s: eye (%.9g, %.9g, %.9g), yaw %.9g, pitch %.9g", index, where,
                      pose.x, pose.y, pose.z, pose.yaw, pose.pitch);
        return words + changes;
    }
};

// What one view measured: the pixels past a channel's last bit, those on
// an edge and the rest.
struct ViewVerdict {
    std::size_t pastOne = 0, onEdge = 0, inside = 0;
    std::vector<std::size_t> insideBlocks;  // 2 x 2 blocks, numbered row by row
    int largest = 0, largestInside = 0;
    int worstX = -1, worstY = -1;
    double farthest = 0.0;  // from an outline, of the pixels past one
};

// The 3 x 3 pixels around (x, y), red of each way, for a failure's report.
std::string around(const Pictures& pictures, int x, int y) {
    std::string text = "; red around it, reference | batched:";
    for (int dy = 1; dy >= -1; --dy) {
        text += "\n   ";
        for (const BackBuffer* picture : {&pictures.reference, &pictures.batched}) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = std::clamp(x + dx, 0, testWindowWidth - 1);
                const int py = std::clamp(y + dy, 0, testWindowHeight - 1);
                text += " " + std::to_string(picture->at(px, py)[0]);
            }
            text += " |";
        }
    }
    return text;
}

ViewVerdict judge(const Pictures& pictures, Camera& camera) {
    WindowTransform to;
    to.load(camera);
    Outlines outlines;
    outlines.to = &to;
    bool anyCube = false;
    for (const SceneObject& o : pictures.drawn) {
        outlines.addObject(o);
        anyCube = anyCube || o.shape != ObjectShape::TexturedSquare;
    }
    if (anyCube)
        for (const SceneObject& cube : pictures.drawn)
            if (cube.shape != ObjectShape::TexturedSquare)
                for (const SceneObject& square : pictures.drawn)
                    if (square.shape == ObjectShape::TexturedSquare)
                        outlines.addCubeSection(cube, square.z);
    ViewVerdict v;
    const std::size_t pixels = pictures.reference.bytes().size() / 4;
    for (std::size_t p = 0; p < pixels; ++p) {
        const int d = channelDifference(pictures.reference, pictures.batched, p);
        if (d <= 1)
            continue;
        ++v.pastOne;
        const int x = static_cast<int>(p % testWindowWidth),
                  y = static_cast<int>(p / testWindowWidth);
        const double away = outlines.distance(x, y);
        v.farthest = std::max(v.farthest, away);
        if (away <= edgeReachPixels) {
            ++v.onEdge;
        } else {
            ++v.inside;
            v.largestInside = std::max(v.largestInside, d);
            const std::size_t block = (y / 2) * (testWindowWidth / 2) + x / 2;
            if (std::find(v.insideBlocks.begin(), v.insideBlocks.end(), block) ==
                v.insideBlocks.end())
                v.insideBlocks.push_back(block);
        }
        if (d > v.largest)
            v.largest = d, v.worstX = x, v.worstY = y;
    }
    return v;
}

TEST_P(BatchesAtRandom, EveryViewHoldsTheStatedBound) {
    const std::uint64_t seed = tableSeed("VARNHOLT_BATCH_SEED", defaultSeed);
    std::cout << "seed " << seed << "\n";
    SceneState start;
    start.take(app);
    std::size_t views = 0, viewsPastOne = 0, pixelsPastOne = 0, worstCount = 0;
    int largest = 0;
    for (int i = 0; i < viewsPerShard; i += viewStep()) {
        const int index = onlyView() >= 0 ? onlyView() : GetParam() * viewsPerShard + i;
        if (onlyView() >= 0 && (GetParam() != 0 || i > 0))
            break;
        start.give(app);
        const std::string what = setUpView(seed, index);
        SCOPED_TRACE(what);
        Pictures pictures;
        drawEachWay(pictures);
        ASSERT_EQ(glErrors(), "");
        const ViewVerdict v = judge(pictures, *app.camera);
        ++views;
        viewsPastOne += v.pastOne > 0;
        pixelsPastOne += v.pastOne;
        worstCount = std::max(worstCount, v.pastOne);
        largest = std::max(largest, v.largest);
        if (v.pastOne > 0)
            std::cout << what << ": " << v.pastOne << " pixels past 1/255 (" << v.onEdge
                      << " on an edge, " << v.inside << " in " << v.insideBlocks.size()
                      << " blocks off them, the farthest " << v.farthest
                      << " pixels from one), the largest " << v.largest << "/255 at (" << v.worstX
                      << ", " << v.worstY << ")" << around(pictures, v.worstX, v.worstY) << "\n";
        EXPECT_LE(v.insideBlocks.size(), insideBlocksPerView)
            << v.inside << " pixels past 1/255 off every edge, up to " << v.largestInside
            << "/255, the farthest " << v.farthest << " pixels from one";
        EXPECT_LE(v.onEdge, edgePixelsPerView) << "edge pixels past 1/255";
    }
    start.give(app);
    std::cout << "shard " << GetParam() << ": " << viewsPastOne << " of " << views
              << " views with pixels past 1/255, " << pixelsPastOne << " pixels in all, at most "
              << worstCount << " in one view, the largest " << largest << "/255\n";
}

// A hundredth of a unit off the benchmark's view: one pixel of a square's
// edge, at (423, 332), came out 131/255 apart; it is as the bound says.
TEST_F(Batches, AHundredthOffTheBenchmarksViewHoldsTheStatedBound) {
    app.world->texturesEnabled = true;
    app.camera->setPose({-200, 149.99f, 250, 0, -20});
    Pictures pictures;
    drawEachWay(pictures);
    ASSERT_EQ(glErrors(), "");
    const ViewVerdict v = judge(pictures, *app.camera);
    std::cout << v.pastOne << " pixels past 1/255, the largest " << v.largest << "/255 at ("
              << v.worstX << ", " << v.worstY << ")\n";
    EXPECT_EQ(v.inside, 0u);
    EXPECT_LE(v.onEdge, edgePixelsPerView);
    EXPECT_GE(differingPixels(pictures.reference, pictures.scenery), minimumObjectPixels);
}

INSTANTIATE_TEST_SUITE_P(Shards, BatchesAtRandom, ::testing::Range(0, shardCount));

}  // namespace

// ObjectIndex and ObjectList, with no window: after every step of seeded
// random sequences of list changes and field writes, the index answers a
// volume as a scan over the whole list would, in list order.
#include "objects/Bounds.h"
#include "objects/ObjectIndex.h"
#include "objects/SceneObject.h"
#include "tests/ModelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A view as gluPerspective and gluLookAt would load it, column-major.
Frustum viewFrom(const double eye[3], double yawDegrees, double pitchDegrees, double fovDegrees,
                 double farPlane) {
    const double pi = 3.14159265358979323846;
    const double yaw = yawDegrees * pi / 180.0, pitch = pitchDegrees * pi / 180.0;
    const double f[3] = {std::cos(pitch) * std::cos(yaw), std::sin(pitch),
                         std::cos(pitch) * std::sin(yaw)};
    // side = forward x up, up' = side x forward
    double s[3] = {-f[2], 0.0, f[0]};
    const double sLength = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    s[0] /= sLength, s[2] /= sLength;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    auto dot = [&](const double* a) { return a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]; };
    const double modelview[16] = {s[0], u[0], -f[0], 0, s[1],    u[1],    -f[1],  0,
                                  s[2], u[2], -f[2], 0, -dot(s), -dot(u), dot(f), 1};
    const double nearPlane = 1.0;
    const double cot = 1.0 / std::tan(fovDegrees * pi / 360.0);
    const double aspect = 4.0 / 3.0;
    double projection[16] = {};
    projection[0] = cot / aspect;
    projection[5] = cot;
    projection[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    projection[11] = -1.0;
    projection[14] = 2.0 * farPlane * nearPlane / (nearPlane - farPlane);
    return Frustum::fromMatrices(projection, modelview);
}

class ObjectIndexTest : public ModelTest {
protected:
    std::vector<std::unique_ptr<SceneObject>> pool;

    SceneObject* make(float x, float y, float z, bool cube) {
        pool.push_back(cube ? std::make_unique<SceneObject>(x, y, z)
                            : std::make_unique<SceneObject>(x, y, z, nullptr, 0u));
        return pool.back().get();
    }

    // The whole of what the index must keep, checked against the list itself.
    static ::testing::AssertionResult consistent(const ObjectList& list) {
        const ObjectIndex& index = list.index();
        if (index.size() != list.size())
            return ::testing::AssertionFailure()
                   << index.size() << " entries for " << list.size() << " places";
        std::vector<ObjectIndex::Found> all;
        const Frustum everything{};  // not valid: lets every box through
        list.collect(everything, all);
        if (all.size() != list.size())
            return ::testing::AssertionFailure() << "an open volume finds " << all.size();
        for (std::size_t at = 0; at < list.size(); ++at) {
            if (all[at].object != list[at] || list.placeOf(all[at].key) != at)
                return ::testing::AssertionFailure() << "place " << at << " out of order";
            if (list.find(list[at]) != std::find(list.begin(), list.end(), list[at]))
                return ::testing::AssertionFailure() << "find misses place " << at;
        }
        return ::testing::AssertionSuccess();
    }

    // What a scan of the whole list would visit: every place whose marker or
    // body may show. The index's answer must hold them all, in list order,
    // each once, and nothing that is not listed.
    static ::testing::AssertionResult answersAsAScan(const ObjectList& list, const Frustum& view) {
        std::vector<ObjectIndex::Found> found;
        list.collect(view, found);
        std::size_t place = 0;
        std::vector<char> visited(list.size(), 0);
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (k > 0 && !(found[k - 1].key < found[k].key))
                return ::testing::AssertionFailure() << "answer " << k << " out of list order";
            place = list.placeOf(found[k].key, place);
            if (place >= list.size() || list[place] != found[k].object)
                return ::testing::AssertionFailure() << "answer " << k << " is not listed";
            visited[place] = 1;
        }
        for (std::size_t at = 0; at < list.size(); ++at) {
            const SceneObject& o = *list[at];
            const bool shows = view.mayShow(markerBounds(o)) || view.mayShow(shapeBounds(o)) ||
                               o.dragged || o.grabPending || o.movePending;
            if (shows && !visited[at])
                return ::testing::AssertionFailure()
                       << "place " << at << " at (" << o.x << ", " << o.y << ", " << o.z
                       << ") size " << o.size << " may show but is left out";
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ObjectIndexTest, RandomChangesKeepTheIndexAnsweringAsAScan) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto uniform = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        auto chance = [&](double p) { return uniform(0.0, 1.0) < p; };
        auto place = [&](std::size_t size) {
            return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
        };
        auto coordinate = [&] { return static_cast<float>(uniform(-300.0, 300.0)); };
        // Mostly the start-up size; now and then one grown past a cell or broken.
        auto size = [&] {
            const double pick = uniform(0.0, 1.0);
            if (pick < 0.7)
                return 3.0f;
            if (pick < 0.85)
                return static_cast<float>(uniform(0.1, 16.0));
            if (pick < 0.95)
                return static_cast<float>(uniform(16.0, 400.0));
            if (pick < 0.98)
                return -4.0f;
            return std::numeric_limits<float>::quiet_NaN();
        };
        ObjectList list;
        std::vector<SceneObject*> made;
        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int op = static_cast<int>(uniform(0.0, 15.0));
            SceneObject* some = list.empty() ? nullptr : list[place(list.size())];
            switch (op) {
            case 0:
            case 1:
            case 2:  // a new object at the back, or one listed already
                if (made.empty() || chance(0.8)) {
                    made.push_back(make(coordinate(), static_cast<float>(uniform(0.0, 30.0)),
                                        coordinate(), chance(0.3)));
                    list.push_back(made.back());
                } else {
                    list.push_back(made[place(made.size())]);
                }
                break;
            case 3:
                if (!made.empty())
                    list.push_front(made[place(made.size())]);
                break;
            case 4:
                if (!made.empty())
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(
                                                   list.empty() ? 0 : place(list.size() + 1)),
                                made[place(made.size())]);
                break;
            case 5:  // one place, or a run of them
                if (!list.empty()) {
                    const std::size_t from = place(list.size());
                    const std::size_t to = std::min(list.size(), from + 1 + place(3));
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from),
                               list.begin() + static_cast<std::ptrdiff_t>(to));
                }
                break;
            case 6:
                if (!list.empty())
                    chance(0.5) ? list.pop_front() : list.pop_back();
                break;
            case 7:  // a few places, or most of the list at once
                if (some && chance(0.8))
                    list.removeWhere([&](SceneObject* o) { return o == some && chance(0.7); });
                else
                    list.removeWhere([&](SceneObject*) { return chance(0.6); });
                break;
            case 8:
            case 9:  // moved on the ground, as a drag's move request leaves it
                if (some) {
                    some->x = chance(0.9) ? some->x + static_cast<float>(uniform(-40.0, 40.0))
                                          : coordinate();
                    some->z = some->z + static_cast<float>(uniform(-40.0, 40.0));
                }
                break;
            case 10:
                if (some)
                    some->y = chance(0.95) ? static_cast<float>(uniform(-50.0, 80.0))
                                           : std::numeric_limits<float>::infinity();
                break;
            case 11:
                if (some)
                    some->size = size();
                break;
            case 12:  // dragged or a request pending, and let go again
                if (some) {
                    const int which = static_cast<int>(uniform(0.0, 3.0));
                    if (which == 0)
                        some->dragged = !some->dragged;
                    else if (which == 1)
                        some->grabPending = !some->grabPending;
                    else
                        some->movePending = !some->movePending;
                }
                break;
            case 13:  // a whole record assigned over a listed object
                if (some && !made.empty())
                    *some = *made[place(made.size())];
                break;
            case 14:
                if (chance(0.05)) {
                    list.clear();
                } else if (chance(0.05)) {
                    const std::deque<SceneObject*> again(list.begin(), list.end());
                    list = again;
                }
                break;
            }
            ASSERT_TRUE(consistent(list));
            const double eye[3] = {uniform(-400.0, 400.0), uniform(1.0, 120.0),
                                   uniform(-400.0, 400.0)};
            // A frame's wide view, then a pick's narrow one.
            ASSERT_TRUE(
                answersAsAScan(list, viewFrom(eye, uniform(0.0, 360.0), uniform(-85.0, 20.0), 45.0,
                                              uniform(50.0, 100000.0))));
            ASSERT_TRUE(
                answersAsAScan(list, viewFrom(eye, uniform(0.0, 360.0), uniform(-85.0, 20.0),
                                              uniform(0.05, 3.0), 100000.0)));
        }
        list.clear();
        for (SceneObject* o : made)
            EXPECT_FALSE(list.index().files(*o)) << "a cleared list leaves no object linked";
    }
}

// A view that misses every cell leaves out every object in them, and what
// the index must visit whatever the view (a drag, a request, a grown or
// broken object) is visited all the same.
TEST_F(ObjectIndexTest, FarCellsCostNothingAndTheRestAreVisitedAlways) {
    ObjectList list;
    for (int i = 0; i < 1000; ++i)
        list.push_back(make(8.0f * (i % 100), 10.0f, 5.0f * (i / 10), false));
    const double eye[3] = {-5000.0, 10.0, 0.0};
    const Frustum away = viewFrom(eye, 180.0, 0.0, 45.0, 100000.0);  // looking away
    std::vector<ObjectIndex::Found> found;
    list.collect(away, found);
    EXPECT_TRUE(found.empty());
    const struct {
        const char* what;
        void (*change)(SceneObject&);
    } rows[] = {
        {"dragged", [](SceneObject& o) { o.dragged = true; }},
        {"a grab pending", [](SceneObject& o) { o.grabPending = true; }},
        {"a move pending", [](SceneObject& o) { o.movePending = true; }},
        {"grown past a cell", [](SceneObject& o) { o.size = 40.0f; }},
        {"no finite height", [](SceneObject& o) { o.y = std::nanf(""); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SceneObject& o = *list[500];
        const SceneObject before = o;
        row.change(o);
        list.collect(away, found);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].object, &o);
        o = before;  // assigned back: filed in its cell again
        list.collect(away, found);
        EXPECT_TRUE(found.empty());
    }
}

// A copy of a listed object is in no list; an object in a second list is
// told to neither, so the second visits it whatever the view, and deleting
// it from the first is still found through the first's index.
TEST_F(ObjectIndexTest, CopiesAndObjectsInTwoListsStayExact) {
    SceneObject* o = make(0.0f, 10.0f, 0.0f, true);
    ObjectList first, second;
    first.push_back(o);
    const SceneObject copy = *o;
    EXPECT_EQ(copy.indexLink.index, nullptr);
    second.push_back(o);
    EXPECT_EQ(second.index().everywhereCount(), 1u);
    EXPECT_EQ(first.index().everywhereCount(), 0u);
    o->x = 5000.0f;  // told to the first list's index only
    EXPECT_TRUE(consistent(first));
    const double eye[3] = {5000.0, 10.0, -50.0};
    const Frustum atIt = viewFrom(eye, 90.0, 0.0, 45.0, 1000.0);
    EXPECT_TRUE(answersAsAScan(first, atIt));
    EXPECT_TRUE(answersAsAScan(second, atIt));
    EXPECT_EQ(second.find(o), second.begin());
    first.clear();
    EXPECT_FALSE(first.index().files(*o));
    second.clear();
}

}  // namespace

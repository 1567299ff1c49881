// ObjectPass: how a frame draws every object's ground marker and then the
// objects, and how a pick's selection pass draws them under their names.
//
// Two ways, chosen by one flag, `perObject`:
//   batched    the program's own: markers and squares in vertex arrays, in
//              list order, and nothing for what cannot show, which the
//              object index (objects/ObjectIndex.h) never visits;
//   perObject  every marker, object and ground tile by its own routine, the
//              reference the batched way is measured and compared against.
//
// What the batched way draws apart from the reference, as the random views
// of tests/batch_random_test.cpp measure it (8,000 views over sixteen
// seeds; the listed scenes of tests/batch_test.cpp stay within 1/255):
//   - on one view in ten (801), one to twelve pixels more than 1/255 apart,
//     by any amount (up to 237/255), each on an edge: its centre within 1.5
//     pixels, and mostly within a hundredth, of a square's or a marker's
//     outline, where one way shows the square and the other what lies
//     behind. The batched transform puts each vertex in the scene itself,
//     GL's multiplies the object's own matrix; the two round differently
//     and place an edge up to a hundredth of a pixel apart (the drift
//     rule's limit), and a pixel centre that close changes sides. An edge that lies along a row of
//     pixel centres changes as many as it is long (54 in one view);
//   - on one view in five hundred (15), off every edge, the pixels of one
//     of the driver's 2 x 2 blocks: the texture of a square whose level of
//     detail, worked out per block from the rounded corners, lies at the
//     switch between two mipmap levels;
//   - everywhere else, within 1/255.
// The bound is that rounding; what could come out otherwise keeps its own
// routine at its place in the order (keepsOwnRoutine, one line per rule):
//   - a marker whose transform, done here rather than by GL, could round to
//     a visibly other place;
//   - a cube;
//   - a square whose transform could so round (large, or far from the origin
//     and near the eye);
//   - a square a drag grid may meet, as grid lines may lie in its plane;
//   - a square seen edge-on, its plane through the eye;
//   - a square that may tie in depth with another surface, where the last
//     bit of each transform picks the winner (markDepthTies);
// and a drag grid is always drawn by its own routine.
#pragma once

#include "objects/Batches.h"
#include "objects/Bounds.h"
#include "objects/ObjectIndex.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class SceneObject;

// The selection pass names object k of the list 2 k, and GL writes one hit
// record per object hit: the count of names on the stack, the least and
// the greatest depth, then the names (here always one).
inline GLuint pickName(std::size_t listIndex) { return static_cast<GLuint>(2 * listIndex); }
inline std::size_t listIndexOfPickName(GLuint name) { return name / 2; }
struct HitRecord {
    static constexpr std::size_t nameCount = 0, minDepth = 1, maxDepth = 2, firstName = 3;
    static constexpr std::size_t lengthWithOneName = 4;
};

class ObjectPass {
public:
    // The reference way; the program's own is the batched one.
    bool perObject = false;

    // ---- the two calls ----
    // The frame's markers, then its objects, with the frame's view loaded;
    // serves every object's pending grab and move on the way.
    void drawFrame(const ObjectList& objects, const Frustum& view);
    // The selection pass of a pick, the pick projection loaded: draws what
    // the region can hit under the names 2 k and returns GL's hit count,
    // leaving the records in `records`. Serves no request.
    GLint drawForPick(const ObjectList& objects, const Frustum& region,
                      std::vector<GLuint>& records);
    // What the way culls with: `volume`, or null for nothing.
    const Frustum* culling(const Frustum& volume) const { return perObject ? nullptr : &volume; }

    // ---- kept from frame to frame, so a steady frame allocates nothing ----
    ObjectBatches batches;
    // The frame's objects that may show, in list order, and for each
    // whether it keeps its own routine.
    std::vector<SceneObject*> visible;
    std::vector<BoundingSphere> visibleBounds;  // each one's shape, as served
    std::vector<char> ownRoutine;
    // A box around the frame's drag grids: squares inside it keep their own
    // routine, as grid lines may lie in their plane.
    struct GridReach {
        bool any = false;
        double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
        void add(const BoundingSphere& sphere);
        bool mayMeet(const BoundingSphere& sphere) const;
    };
    GridReach gridReach;
    // One flat surface of the frame in a plane z = const (a square, a
    // cube's front or back face), for the depth-tie rule.
    struct PlaneSurface {
        float z;
        float tolerance;  // planes nearer than this may tie
        float left, right, bottom, top;
        std::uint32_t at;  // position in `visible`
    };
    std::vector<PlaneSurface> planes;
    // What the last pick drew: positions in the object list, list order.
    std::vector<std::size_t> pickCandidates;
    // What the index gave the last frame or pick to visit, list order.
    std::vector<ObjectIndex::Found> found;

    // ---- the rules, open to the tests ----
    // What a marker or an object in view is, to the rules.
    enum class Part { marker, body };
    // Whether that part keeps its own routine; the frame's drag grids must
    // all be in gridReach first. The depth-tie sweep may add bodies after.
    bool keepsOwnRoutine(Part part, const SceneObject& object, const BoundingSphere& bounds,
                         const Frustum& view) const;
    // Whether the eye lies in the square's plane, within rounding.
    static bool seenEdgeOn(const SceneObject& square, const Frustum& view);
    static void drawSquareAlone(SceneObject& square);  // own routine, unblended
    // Window pixels by which rounding may move what `sphere` encloses.
    static double driftPixels(const BoundingSphere& sphere, const Frustum& view, double focalPixels,
                              double nearPlane);
    // Marks in `own` both members of every pair in `planes` that may tie in
    // depth: planes within tolerance whose extents touch or overlap.
    static void markDepthTies(std::vector<PlaneSurface>& planes, std::vector<char>& own);

private:
    // The frame's projection, as the drift rule reads it.
    double focalPixels = 0.0;  // window pixels per scene unit at depth one
    double nearPlane = 0.0;

    void drawOneByOne(const ObjectList& objects);
    void readProjection();
    void drawMarkersServeRequestsAndListVisible(const ObjectList& objects, const Frustum& view);
    void decideOwnRoutines(const Frustum& view);
    void drawVisible(const Frustum& view);
};

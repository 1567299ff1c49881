// ObjectPass: how a frame draws every object's ground marker and then the
// objects, and how a pick's selection pass draws them under their names.
//
// Two ways, chosen once by pointing `way` at one of them:
//   batched    the program's own: markers and squares in vertex arrays, in
//              list order, and nothing for what cannot show, which the
//              object index (objects/ObjectIndex.h) never visits;
//   perObject  every marker, object and ground tile by its own routine, the
//              reference the batched way is measured and compared against.
//
// The batched way draws within 1/255 per channel of the reference because every
// object that could come out otherwise keeps its own routine at its place
// in the order: cubes and drag grids always; squares whose transform, done
// here rather than by GL, could round to a visibly other place (large or
// far from the origin and near the eye); squares that may tie in depth with
// another surface, where the last bit of each transform picks the winner.
#pragma once

#include "objects/Batches.h"
#include "objects/Bounds.h"
#include "objects/ObjectIndex.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class World;
class SceneObject;

class ObjectPass {
public:
    // A way of drawing: its frame routine, and whether it leaves out what
    // cannot show (ground tiles, pick candidates, drag-grid lines).
    struct Way {
        void (ObjectPass::*drawFrame)(World& world, const Frustum& view);
        bool culls;
    };
    static const Way batched;
    static const Way perObject;
    const Way* way = &batched;

    // ---- the two calls ----
    // The frame's markers, then its objects, with the frame's view loaded;
    // serves every object's pending grab and move on the way.
    void drawFrame(World& world, const Frustum& view) { (this->*way->drawFrame)(world, view); }
    // The selection pass of a pick, the pick projection loaded: draws what
    // the region can hit under the names 2 k and returns GL's hit count,
    // leaving the records in `records`. Serves no request.
    GLint drawForPick(World& world, const Frustum& region, std::vector<GLuint>& records);
    // What the way culls with: `volume`, or null for nothing.
    const Frustum* culling(const Frustum& volume) const { return way->culls ? &volume : nullptr; }

    // ---- kept from frame to frame, so a steady frame allocates nothing ----
    ObjectBatches batches;
    // The frame's objects that may show, in list order, and for each
    // whether it keeps its own routine.
    std::vector<SceneObject*> visible;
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
    // Window pixels by which rounding may move what `sphere` encloses.
    static double driftPixels(const BoundingSphere& sphere, const Frustum& view, double focalPixels,
                              double nearPlane);
    // Marks in `own` both members of every pair in `planes` that may tie in
    // depth: planes within tolerance whose extents touch or overlap.
    static void markDepthTies(std::vector<PlaneSurface>& planes, std::vector<char>& own);

private:
    void drawBatched(World& world, const Frustum& view);
    void drawOneByOne(World& world, const Frustum& view);
    void prepareVisible(const ObjectList& objects, const Frustum& view);
    void drawVisible(const Frustum& view);
};

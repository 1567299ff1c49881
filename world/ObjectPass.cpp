// ObjectPass: the two ways of drawing the objects, the batched way's rules
// for what keeps its own routine, and the selection pass of a pick.
//
// Sections: the ways; the batched frame (markers, requests and the list of
// what may show; the rules for each; the drawing); the rules (own routine,
// drift, depth ties, grid reach); the pick.
#include "world/ObjectPass.h"

#include "objects/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace {

// A square or marker whose corners the two ways could place this many
// window pixels apart keeps its own routine. Measured on the pixel
// comparison's scenes: every scene holds up to 0.05 pixels, and from 1 pixel
// on squares close to the eye far from the origin and squares grown past
// a thousand show other texels and edges; a fifth of the first figure
// leaves every square of the benchmark's views in a batch. Without the
// rule one view in four drawn at random breaks the pass's bound, by up to
// fifty thousand pixels.
constexpr double driftLimitPixels = 1.0e-2;
// Single-precision rounding, relative, and how many roundings a vertex
// goes through on either way (translate, scale, view, projection).
constexpr double floatEpsilon = 1.0 / 16777216.0;
constexpr double roundingsPerVertex = 8.0;
// Of a depth along the view axis, the least share of the distance to a
// point in view: the cosine of the angle from the axis to a window corner
// of a wide window.
constexpr double leastDepthShare = 0.7;
// Two surfaces closer than this (plus their rounding) are taken as touching.
constexpr double touchSlack = 1.0e-3;
// Past this many comparisons per surface of one cluster of near planes the
// rule stops comparing and lets the whole cluster keep its own routine,
// which only costs time.
constexpr std::size_t comparisonsPerSurface = 32;

double sumOfMagnitudes(double x, double y, double z) {
    return std::fabs(x) + std::fabs(y) + std::fabs(z);
}

// The object's extent in its plane z = const, with the rounding of the
// numbers in play as the distance within which another plane may tie.
ObjectPass::PlaneSurface planeSurface(const SceneObject& o, const Frustum& view, std::uint32_t at) {
    const float half = 0.5f * std::fabs(o.size);
    const double magnitude = sumOfMagnitudes(o.x, o.y, o.z) +
                             sumOfMagnitudes(view.eyeX, view.eyeY, view.eyeZ) + 2.0 * half;
    ObjectPass::PlaneSurface surface;
    surface.z = o.z;
    surface.tolerance = static_cast<float>(roundingsPerVertex * floatEpsilon * magnitude);
    surface.left = o.x - half;
    surface.right = o.x + half;
    surface.bottom = o.y - half;
    surface.top = o.y + half;
    surface.at = at;
    return surface;
}

}  // namespace

// ---- the ways ----

void ObjectPass::drawFrame(const ObjectList& objects, const Frustum& view) {
    if (perObject) {
        drawOneByOne(objects);
        return;
    }
    readProjection();
    drawMarkersServeRequestsAndListVisible(objects, view);
    decideOwnRoutines(view);
    drawVisible(view);
}

// Every marker before the first object, each by its own routine.
void ObjectPass::drawOneByOne(const ObjectList& objects) {
    for (std::size_t k = 0; k < objects.size(); ++k)
        objects[k]->drawMarker();
    for (std::size_t k = 0; k < objects.size(); ++k)
        objects[k]->draw();
}

// ---- the batched frame ----

void ObjectPass::readProjection() {
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    focalPixels = std::fabs(projection[5]) * 0.5 * viewport[3];
    nearPlane = projection[14] / (projection[10] - 1.0);
}

// One pass over what the index finds, in list order, before any object is
// drawn:
// - the markers are drawn, in list order, each where its object stands
//   before its request moves it, as every marker is drawn before the first
//   object;
// - the requests are served, in list order and with the frame's matrices,
//   which nothing changes until the objects are drawn: each object is then
//   drawn where its request put it, as when drawn one by one;
// - the drag grids' reach is gathered, and the objects that may show are
//   listed for drawing, in list order.
// What the index leaves out has neither a marker nor a body that may show,
// nor a request to serve, nor a drag grid: the pass would do nothing for it.
void ObjectPass::drawMarkersServeRequestsAndListVisible(const ObjectList& objects,
                                                        const Frustum& view) {
    visible.clear();
    visibleBounds.clear();
    gridReach = GridReach();
    objects.collect(view, found);
    for (std::size_t k = 0; k < found.size(); ++k) {
        SceneObject* object = found[k].object;
        if (k + prefetchAhead < found.size())
            prefetchBounds(found[k + prefetchAhead].object);
        const BoundingSphere marker = markerBounds(*object);
        if (view.mayShow(marker)) {
            if (!keepsOwnRoutine(Part::marker, *object, marker, view)) {
                batches.addMarker(*object);
            } else {
                batches.drawMarkers();
                object->drawMarker();
            }
        }
        if (object->grabPending || object->movePending)
            object->serveRequests();
        const BoundingSphere bounds = shapeBounds(*object);
        if (object->dragged)
            gridReach.add(bounds);
        if (view.mayShow(bounds)) {
            visible.push_back(object);
            visibleBounds.push_back(bounds);
        }
    }
    batches.drawMarkers();
}

// The rules for each object in view, once every drag grid is known, then
// the depth-tie sweep over every surface in a plane z = const that a square
// may share: a square itself, a cube's front and back faces.
void ObjectPass::decideOwnRoutines(const Frustum& view) {
    ownRoutine.clear();
    planes.clear();
    for (std::size_t at = 0; at < visible.size(); ++at) {
        const SceneObject& object = *visible[at];
        ownRoutine.push_back(keepsOwnRoutine(Part::body, object, visibleBounds[at], view));
        const PlaneSurface surface = planeSurface(object, view, static_cast<std::uint32_t>(at));
        if (object.shape == ObjectShape::TexturedSquare) {
            planes.push_back(surface);
        } else {
            const float half = 0.5f * (surface.right - surface.left);
            planes.push_back(surface);
            planes.back().z -= half;
            planes.push_back(surface);
            planes.back().z += half;
        }
    }
    markDepthTies(planes, ownRoutine);
}

// Squares join a run; whatever must come between them in the list's order
// (a drag grid, which blends, an object drawn by its own routine, a change
// of texture) ends the run first, so every pixel sees the same order as
// drawing one by one.
void ObjectPass::drawVisible(const Frustum& view) {
    for (std::size_t at = 0; at < visible.size(); ++at) {
        SceneObject* object = visible[at];
        if (object->dragged) {
            batches.drawSquares();
            object->drawDragGrid(&view);
        }
        if (!ownRoutine[at]) {
            batches.addSquare(*object);
        } else {
            batches.drawSquares();
            if (object->shape == ObjectShape::TexturedSquare)
                drawSquareAlone(*object);
            else
                object->drawBody();
        }
    }
    batches.drawSquares();
}

// ---- the rules ----

// Each rule with the comparison scene that fails without it.
bool ObjectPass::keepsOwnRoutine(Part part, const SceneObject& object, const BoundingSphere& bounds,
                                 const Frustum& view) const {
    const bool drifts = !(driftPixels(bounds, view, focalPixels, nearPlane) <= driftLimitPixels);
    if (part == Part::marker)
        return drifts;  // "markers at the far corner of the box, seen from just above"
    return object.shape != ObjectShape::TexturedSquare  // cubes are not batched
           || drifts  // "squares at the far corner of the box, seen from 2 units"
           || gridReach.mayMeet(bounds)  // "a grown selection dragged"
           || seenEdgeOn(object, view);  // "straight down on the first square, its row edge-on"
}

// A square whose plane runs through the eye, within the rounding of the
// numbers in play, is seen edge-on: its quad has next to no area, and the
// last bit of a transform decides whether a sliver of it covers a pixel.
bool ObjectPass::seenEdgeOn(const SceneObject& square, const Frustum& view) {
    const PlaneSurface surface = planeSurface(square, view, 0);
    return !(std::fabs(view.eyeZ - surface.z) > surface.tolerance);
}

// A square kept out of the batches, by its own routine but unblended, as
// the batches draw: the square is opaque, so blending would give the very
// source, and the fragment shaders the batches compile anyway serve it,
// where the blended routine cost the first frame a set of its own (the
// start-up view's first row, seen edge-on, is drawn so). Its corners go
// through GL's own translate and scale, as the one-by-one way sends them;
// sent as arrays instead, one sliver pixel of the edge-on row came out
// otherwise.
void ObjectPass::drawSquareAlone(SceneObject& square) {
    glDisable(GL_BLEND);
    square.drawBody();
    glEnable(GL_BLEND);
}

// Either way rounds each vertex to single precision several times, on
// numbers as large as the coordinates in play (the object's place, its
// size, the eye's place), so the two ways can put a vertex that much
// apart in the scene. Seen from the nearest depth the sphere reaches
// (never nearer than the near plane, where GL clips), that is the drift
// in window pixels.
double ObjectPass::driftPixels(const BoundingSphere& s, const Frustum& view, double focalPixels,
                               double nearPlane) {
    const double magnitude = sumOfMagnitudes(s.x, s.y, s.z) +
                             sumOfMagnitudes(view.eyeX, view.eyeY, view.eyeZ) + s.radius;
    // No further from the eye than the nearest point of the sphere.
    const double distance =
        std::fmax(std::fabs(s.x - view.eyeX),
                  std::fmax(std::fabs(s.y - view.eyeY), std::fabs(s.z - view.eyeZ))) -
        s.radius;
    const double depth = std::fmax(nearPlane, leastDepthShare * distance);
    const double drift = roundingsPerVertex * floatEpsilon * magnitude * focalPixels / depth;
    // A broken bound drifts without limit.
    return std::isfinite(drift) ? drift : HUGE_VAL;
}

// Two surfaces in planes z = const tie in depth wherever both cover a pixel
// and their planes are nearer than the rounding of either: then the last
// bit of each transform picks the winner, and only the same calls in the
// same order pick it as the reference does. Wherever they lie in the list:
// the planes are sorted, near planes are clustered, and each cluster is
// swept along x.
void ObjectPass::markDepthTies(std::vector<PlaneSurface>& planes, std::vector<char>& own) {
    // A plane at no finite z draws nothing; a NaN would break the order.
    planes.erase(std::remove_if(planes.begin(), planes.end(),
                                [](const PlaneSurface& p) {
                                    return !std::isfinite(p.z) || std::isnan(p.left) ||
                                           std::isnan(p.right) || std::isnan(p.bottom) ||
                                           std::isnan(p.top) || std::isnan(p.tolerance);
                                }),
                 planes.end());
    if (planes.size() < 2)
        return;
    // The start-up grid is listed row by row: the planes mostly come in order.
    auto byZ = [](const PlaneSurface& a, const PlaneSurface& b) { return a.z < b.z; };
    if (!std::is_sorted(planes.begin(), planes.end(), byZ))
        std::sort(planes.begin(), planes.end(), byZ);
    float widest = 0.0f;
    for (const PlaneSurface& p : planes)
        widest = std::max(widest, p.tolerance);
    auto begin = planes.begin();
    while (begin != planes.end()) {
        // A cluster: planes each within the widest tolerance of the one before.
        auto end = begin + 1;
        while (end != planes.end() && end->z - (end - 1)->z <= widest)
            ++end;
        if (end - begin > 1) {
            auto byLeft = [](const PlaneSurface& a, const PlaneSurface& b) {
                return a.left < b.left;
            };
            if (!std::is_sorted(begin, end, byLeft))
                std::sort(begin, end, byLeft);
            const std::size_t budget =
                comparisonsPerSurface * static_cast<std::size_t>(end - begin);
            std::size_t comparisons = 0;
            for (auto a = begin; a != end && comparisons <= budget; ++a) {
                for (auto b = a + 1; b != end; ++b) {
                    const double slack = touchSlack + std::max(a->tolerance, b->tolerance);
                    if (b->left > a->right + slack)
                        break;
                    if (++comparisons > budget)
                        break;
                    if (std::fabs(b->z - a->z) <= std::max(a->tolerance, b->tolerance) &&
                        b->bottom <= a->top + slack && a->bottom <= b->top + slack)
                        own[a->at] = own[b->at] = 1;
                }
            }
            if (comparisons > budget)
                for (auto p = begin; p != end; ++p)
                    own[p->at] = 1;
        }
        begin = end;
    }
}

void ObjectPass::GridReach::add(const BoundingSphere& s) {
    const double centre[3] = {s.x, s.y, s.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double from = centre[axis] - s.radius, to = centre[axis] + s.radius;
        low[axis] = any ? std::fmin(low[axis], from) : from;
        high[axis] = any ? std::fmax(high[axis], to) : to;
    }
    any = true;
}

bool ObjectPass::GridReach::mayMeet(const BoundingSphere& s) const {
    if (!any)
        return false;
    // A broken bound reaches everywhere.
    if (!std::isfinite(s.radius) ||
        !std::isfinite(low[0] + low[1] + low[2] + high[0] + high[1] + high[2]))
        return true;
    return s.x + s.radius >= low[0] && s.x - s.radius <= high[0] && s.y + s.radius >= low[1] &&
           s.y - s.radius <= high[1] && s.z + s.radius >= low[2] && s.z - s.radius <= high[2];
}

// ---- the pick ----

// Only what may meet the region's volume is drawn, so a click costs what
// lies under the pointer, not what the world holds; a grown drag grid sends
// only its lines that meet the region, the same vertices under the same
// transform, so the lines that can hit give the same hits and depths.
GLint ObjectPass::drawForPick(const ObjectList& objects, const Frustum& region,
                              std::vector<GLuint>& records) {
    const Frustum* volume = culling(region);
    pickCandidates.clear();
    if (!volume) {
        for (std::size_t k = 0; k < objects.size(); ++k)
            pickCandidates.push_back(k);
    } else {
        objects.collect(*volume, found);
        std::size_t place = 0;
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (k + prefetchAhead < found.size())
                prefetchBounds(found[k + prefetchAhead].object);
            if (volume->mayShow(shapeBounds(*found[k].object))) {
                place = objects.placeOf(found[k].key, place);
                pickCandidates.push_back(place);
            }
        }
    }
    if (pickCandidates.empty())
        return 0;
    // At most one record per object drawn.
    records.assign(HitRecord::lengthWithOneName * pickCandidates.size(), 0);
    glSelectBuffer(static_cast<GLsizei>(records.size()), records.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    // The names stay the positions in the full list, drawn or not.
    for (std::size_t at : pickCandidates) {
        glLoadName(pickName(at));
        objects[at]->drawShape(volume);
    }
    glFlush();
    return glRenderMode(GL_RENDER);
}

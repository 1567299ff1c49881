// The 3D pass of every frame: sky box, pending pick, flight step, ground,
// markers and objects, the last two drawn in batches of what is in view, or
// one by one as the reference.
#include "world/World.h"

#include "camera/Camera.h"
#include "objects/Bounds.h"
#include "objects/SceneObject.h"
#include "world/SkyBoxGeometry.h"

#include <cmath>

namespace {

// Plain light grey of the untextured scenery.
constexpr float sceneryGrey = 0.93f;
// Textured ground lets the sky box's lower face show through faintly.
constexpr float texturedGroundAlpha = 0.7f;
// Half-size of the sky box around the eye.
constexpr float skyBoxScale = 5.0f;

// The faces in the order they are drawn, each with its texture.
struct SkyFaceTexture {
    SkyFace face;
    GLuint World::*texture;
};
// clang-format off
const SkyFaceTexture skyFaceTextures[skyFaceCount] = {
    {SkyFace::PosY, &World::texPosY}, {SkyFace::NegY, &World::texNegY},
    {SkyFace::NegX, &World::texNegX}, {SkyFace::PosX, &World::texPosX},
    {SkyFace::PosZ, &World::texPosZ}, {SkyFace::NegZ, &World::texNegZ},
};
// clang-format on

}  // namespace

void World::render() {
    drawSkyBox();
    // Before the flight step, so the pick sees the view this frame loaded.
    if (pickRequested)
        pick();
    if (flightActive)
        stepFlight();
    // The view this frame loaded; nothing below changes the matrices.
    const Frustum view = Frustum::fromCurrentMatrices();
    if (!groundLit)
        glDisable(GL_LIGHTING);
    drawGround(perObjectDrawing ? nullptr : &view);
    if (!groundLit)
        glEnable(GL_LIGHTING);
    if (perObjectDrawing) {
        drawObjectMarkers();
        drawObjects();
        return;
    }
    // The same pixels in few calls, and nothing for what lies out of view.
    prepareVisibleObjects(view);
    batches.drawMarkers();
    drawVisibleObjects(view);
}

void World::drawObjectMarkers() {
    for (std::size_t k = 0; k < objects.size(); ++k)
        objects[k]->drawMarker();
}

void World::drawObjects() {
    for (std::size_t k = 0; k < objects.size(); ++k)
        objects[k]->draw();
}

namespace {

// How many squares of one plane in a row of the list are compared with each
// other; a longer run is drawn by the squares' own routine, which only
// costs time.
constexpr std::size_t planeRunLimit = 16;

struct PlaneRunMember {
    std::size_t index;
    float x, y, size;
};

bool overlapInPlane(const PlaneRunMember& a, const SceneObject& b) {
    const double reach = 0.5 * (std::fabs(a.size) + std::fabs(b.size)) + 1.0e-3;
    return std::fabs(static_cast<double>(a.x) - b.x) <= reach &&
           std::fabs(static_cast<double>(a.y) - b.y) <= reach;
}

}  // namespace

// One pass over the list before anything of the objects is drawn:
// - each marker in view joins the run, with the object where it stands
//   before its request moves it, as the markers are drawn before the objects;
// - the requests are served, in list order and with the frame's matrices,
//   which nothing changes until the objects are drawn: each object is then
//   drawn where its request put it, as when drawn one by one;
// - the objects in view are listed for the drawing pass, in list order;
// - the squares that could tie in depth with another surface are noted, to
//   keep their own routine: where two surfaces tie, the winner depends on
//   the last bit of each transform. Those are the squares that overlap
//   another in their plane (the grid is built row by row, so such squares
//   follow each other in the list) and those near a drag grid, whose lines
//   may lie in a square's plane or pierce it.
void World::prepareVisibleObjects(const Frustum& view) {
    std::vector<SceneObject*>& visible = batches.visible;
    std::vector<char>& own = batches.ownRoutine;
    visible.clear();
    own.clear();
    gridReach = GridReach();
    PlaneRunMember run[planeRunLimit];
    std::size_t runLength = 0;
    float runZ = 0.0f;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        SceneObject* object = *it;
        if (objects.end() - it > prefetchAhead)
            prefetchBounds(*(it + prefetchAhead));
        if (view.mayShow(markerBounds(*object)))
            batches.addMarker(*object);
        if (object->grabPending || object->movePending)
            object->serveRequests();
        const BoundingSphere bounds = shapeBounds(*object);
        if (object->dragged)
            gridReach.add(bounds);
        // Out of view: nothing of it is drawn, so it ties with nothing.
        if (!view.mayShow(bounds))
            continue;
        const std::size_t at = visible.size();
        visible.push_back(object);
        own.push_back(0);
        if (object->shape != ObjectShape::TexturedSquare) {
            runLength = 0;
            continue;
        }
        if (runLength > 0 && object->z != runZ)
            runLength = 0;
        runZ = object->z;
        if (runLength == planeRunLimit) {
            for (const PlaneRunMember& member : run)
                own[member.index] = 1;
            own[at] = 1;
            continue;
        }
        for (std::size_t m = 0; m < runLength; ++m)
            if (overlapInPlane(run[m], *object))
                own[run[m].index] = own[at] = 1;
        run[runLength++] = {at, object->x, object->y, object->size};
    }
}

// Squares join a run; whatever must come between them in the list's order
// (a drag grid, which blends, a cube, a change of texture) ends the run
// first, so every pixel sees the same order as drawing one by one.
void World::drawVisibleObjects(const Frustum& view) {
    const std::vector<SceneObject*>& visible = batches.visible;
    const std::vector<char>& own = batches.ownRoutine;
    for (std::size_t at = 0; at < visible.size(); ++at) {
        SceneObject* object = visible[at];
        if (object->dragged) {
            batches.drawSquares();
            batches.drawDragGrid(*object, view);
        }
        if (object->shape == ObjectShape::TexturedSquare && !own[at] &&
            !gridReach.mayMeet(shapeBounds(*object))) {
            batches.addSquare(*object);
        } else {
            batches.drawSquares();
            object->drawBody();
        }
    }
    batches.drawSquares();
}

void World::GridReach::add(const BoundingSphere& s) {
    const double centre[3] = {s.x, s.y, s.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double from = centre[axis] - s.radius, to = centre[axis] + s.radius;
        low[axis] = any ? std::fmin(low[axis], from) : from;
        high[axis] = any ? std::fmax(high[axis], to) : to;
    }
    any = true;
}

bool World::GridReach::mayMeet(const BoundingSphere& s) const {
    if (!any)
        return false;
    // A broken bound reaches everywhere.
    if (!std::isfinite(s.radius) ||
        !std::isfinite(low[0] + low[1] + low[2] + high[0] + high[1] + high[2]))
        return true;
    return s.x + s.radius >= low[0] && s.x - s.radius <= high[0] && s.y + s.radius >= low[1] &&
           s.y - s.radius <= high[1] && s.z + s.radius >= low[2] && s.z - s.radius <= high[2];
}

BoundingSphere World::groundTileBounds(int i, int j) const {
    const double tile = groundTileSize;
    const double halfDiagonal = 0.5 * std::fabs(tile) * std::sqrt(2.0);
    return bounds::sphere(groundOffsetX + (i + 0.5) * tile, 0.0, groundOffsetZ + (j + 0.5) * tile,
                          halfDiagonal);
}

// A box around the eye that turns with the view but never moves with it;
// drawn first and without depth test, so everything else covers it. It is
// opaque (alpha one from the colour and the RGB textures alike), which
// blends to the very source, so it is drawn unblended and the driver need
// not read the picture beneath.
void World::drawSkyBox() {
    float eyeX = camera->x, eyeY = camera->y, eyeZ = camera->z;
    // clang-format off
    glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        // The camera's own view transform, seen from the origin.
        camera->x = camera->y = camera->z = 0.0f;
        camera->apply();
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glColor4f(sceneryGrey, sceneryGrey, sceneryGrey, 1.0f);
        glScalef(skyBoxScale, skyBoxScale, skyBoxScale);
        for (const SkyFaceTexture& face : skyFaceTextures) {
            if (texturesEnabled)
                glBindTexture(GL_TEXTURE_2D, this->*face.texture);
            glBegin(GL_QUADS);
                for (const SkyCorner& v : skyQuads[static_cast<int>(face.face)]) {
                    glTexCoord2f(v.s, v.t);
                    glVertex3f(v.x, v.y, v.z);
                }
            glEnd();
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        camera->x = eyeX;
        camera->y = eyeY;
        camera->z = eyeZ;
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
    glPopMatrix();
    // clang-format on
}

// The tiled ground follows the camera one snap step per axis per frame; the
// texture repeats once per step, so its pattern stays fixed in the world.
// Most of the 256 tiles lie behind the eye or beside the view, and a tile
// that cannot show is left out; those that may show are drawn as ever.
// Without its texture the ground is opaque, like the sky box, and drawn
// unblended for the same reason.
void World::drawGround(const Frustum* view) {
    if (!texturesEnabled)
        glDisable(GL_BLEND);
    // clang-format off
    glPushMatrix();
        float eyeX = camera->x;
        float eyeZ = camera->z;
        if (eyeX >= groundOffsetX + groundSnapStep)
            groundOffsetX = groundOffsetX + groundSnapStep;
        if (eyeZ >= groundOffsetZ + groundSnapStep)
            groundOffsetZ = groundOffsetZ + groundSnapStep;
        if (eyeX <= groundOffsetX - groundSnapStep)
            groundOffsetX = groundOffsetX - groundSnapStep;
        if (eyeZ <= groundOffsetZ - groundSnapStep)
            groundOffsetZ = groundOffsetZ - groundSnapStep;

        glTranslatef(groundOffsetX, 0.0f, groundOffsetZ);
        glColor4f(sceneryGrey, sceneryGrey, sceneryGrey, 1.0f);
        glNormal3f(0.0f, 1.0f, 0.0f);
        const float tile = groundTileSize;
        const float repeats = groundTileSize / groundSnapStep;
        for (int i = groundGridX / 2 - groundGridX; i <= groundGridX / 2; ++i) {
            for (int j = groundGridZ / 2 - groundGridZ; j <= groundGridZ / 2; ++j) {
                if (view && !view->mayShow(groundTileBounds(i, j)))
                    continue;
                glPushMatrix();
                    glTranslatef(i * tile, 0.0f, j * tile);
                    if (texturesEnabled) {
                        glBindTexture(GL_TEXTURE_2D, texGround);
                        glColor4f(sceneryGrey, sceneryGrey, sceneryGrey, texturedGroundAlpha);
                    }
                    glBegin(GL_QUADS);
                        glTexCoord2f(0.0f, 0.0f);
                        glVertex3f(0.0f, 0.0f, 0.0f);
                        glTexCoord2f(0.0f, repeats);
                        glVertex3f(0.0f, 0.0f, tile);
                        glTexCoord2f(repeats, repeats);
                        glVertex3f(tile, 0.0f, tile);
                        glTexCoord2f(repeats, 0.0f);
                        glVertex3f(tile, 0.0f, 0.0f);
                    glEnd();
                glPopMatrix();
            }
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    // clang-format on
    glEnable(GL_BLEND);
}

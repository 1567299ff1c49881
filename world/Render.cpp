// The 3D pass of every frame: sky box, pending pick, flight step, ground,
// markers and objects.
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
const SkyFaceTexture skyFaceTextures[skyFaceCount] = {
    {SkyFace::PosY, &World::texPosY}, {SkyFace::NegY, &World::texNegY},
    {SkyFace::NegX, &World::texNegX}, {SkyFace::PosX, &World::texPosX},
    {SkyFace::PosZ, &World::texPosZ}, {SkyFace::NegZ, &World::texNegZ},
};

} // namespace

void World::render() {
    drawSkyBox();
    // Before the flight step, so the pick sees the view this frame loaded.
    if (pickRequested)
        pick();
    if (flightActive)
        stepFlight();
    if (!groundLit)
        glDisable(GL_LIGHTING);
    drawGround();
    if (!groundLit)
        glEnable(GL_LIGHTING);
    if (perObjectDrawing) {
        drawObjectMarkers();
        drawObjects();
        return;
    }
    const Frustum view = Frustum::fromCurrentMatrices();
    drawVisibleMarkers(view);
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

// Markers are drawn without depth test and blend, so their order is kept:
// they join the run in list order.
void World::drawVisibleMarkers(const Frustum& view) {
    for (std::size_t k = 0; k < objects.size(); ++k)
        if (view.mayShow(markerBounds(*objects[k])))
            batches.addMarker(*objects[k]);
    batches.drawMarkers();
}

// Squares join a run; whatever must come between them in the list's order
// (a drag grid, which blends, a cube, a change of texture) ends the run
// first, so every pixel sees the same order as drawing one by one.
void World::drawVisibleObjects(const Frustum& view) {
    // The requests are served first, in list order, with the frame's
    // matrices, which nothing in this pass changes between two objects: each
    // object is then drawn where its request put it, as drawn one by one.
    for (std::size_t k = 0; k < objects.size(); ++k)
        objects[k]->serveRequests();
    // Note: a grid line may lie in a square's plane or pierce it; where two
    // surfaces tie in depth, the winner depends on the last bit of the
    // transform, so squares near a drag grid keep their own routine and
    // reach the depth buffer exactly as they always did.
    const GridReach grids = gridReach();
    markCoplanarOverlaps();
    for (std::size_t k = 0; k < objects.size(); ++k) {
        SceneObject* object = objects[k];
        const BoundingSphere bounds = shapeBounds(*object);
        if (!view.mayShow(bounds))
            continue;
        if (object->dragged) {
            batches.drawSquares();
            batches.drawDragGrid(*object, view);
        }
        if (object->shape == SceneObject::texturedSquare && !grids.mayMeet(bounds) &&
            !batches.ownRoutine[k]) {
            batches.addSquare(*object);
        } else {
            batches.drawSquares();
            object->drawBody();
        }
    }
    batches.drawSquares();
}

namespace {

// How far along the list a square looks for others in its plane; a longer
// run of one plane is taken as overlapping, which only costs time.
constexpr std::size_t coplanarScan = 16;

bool overlapInPlane(const SceneObject& a, const SceneObject& b) {
    const double reach = 0.5 * (std::fabs(a.size) + std::fabs(b.size)) + 1.0e-3;
    return std::fabs(static_cast<double>(a.x) - b.x) <= reach &&
           std::fabs(static_cast<double>(a.y) - b.y) <= reach;
}

} // namespace

// Squares that overlap in one plane tie in depth all over the overlap, and
// which one wins there depends on the last bit of each transform; those keep
// their own routine. Squares share a plane in runs along the list (the grid
// is built row by row), so each looks at its neighbours in the run.
void World::markCoplanarOverlaps() {
    std::vector<char>& own = batches.ownRoutine;
    own.assign(objects.size(), 0);
    const std::size_t count = objects.size();
    for (std::size_t k = 0; k < count; ++k) {
        const SceneObject& a = *objects[k];
        if (a.shape != SceneObject::texturedSquare)
            continue;
        for (std::size_t j = k + 1; j < count; ++j) {
            const SceneObject& b = *objects[j];
            if (b.shape != SceneObject::texturedSquare || b.z != a.z)
                break;
            if (j - k > coplanarScan || overlapInPlane(a, b)) {
                own[k] = own[j] = 1;
                if (j - k > coplanarScan)
                    break;
            }
        }
    }
}

// The box that holds every drag grid of the frame.
World::GridReach World::gridReach() const {
    GridReach reach;
    for (const SceneObject* object : objects) {
        if (!object->dragged)
            continue;
        const BoundingSphere s = shapeBounds(*object);
        const double centre[3] = {s.x, s.y, s.z};
        for (int axis = 0; axis < 3; ++axis) {
            const double low = centre[axis] - s.radius, high = centre[axis] + s.radius;
            reach.low[axis] = reach.any ? std::fmin(reach.low[axis], low) : low;
            reach.high[axis] = reach.any ? std::fmax(reach.high[axis], high) : high;
        }
        reach.any = true;
    }
    return reach;
}

bool World::GridReach::mayMeet(const BoundingSphere& s) const {
    if (!any)
        return false;
    // A broken bound reaches everywhere.
    if (!std::isfinite(s.radius) || !std::isfinite(low[0] + low[1] + low[2] + high[0] + high[1] + high[2]))
        return true;
    return s.x + s.radius >= low[0] && s.x - s.radius <= high[0] && s.y + s.radius >= low[1] &&
           s.y - s.radius <= high[1] && s.z + s.radius >= low[2] && s.z - s.radius <= high[2];
}

// A box around the eye that turns with the view but never moves with it;
// drawn first and without depth test, so everything else covers it.
void World::drawSkyBox() {
    float eyeX = camera->x, eyeY = camera->y, eyeZ = camera->z;
    glPushMatrix();
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        // The camera's own view transform, seen from the origin.
        camera->x = camera->y = camera->z = 0.0f;
        camera->apply();
        glDisable(GL_LIGHTING);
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
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
    glPopMatrix();
}

// The tiled ground follows the camera one snap step per axis per frame; the
// texture repeats once per step, so its pattern stays fixed in the world.
void World::drawGround() {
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
}

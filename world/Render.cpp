// The 3D pass of every frame: sky box, pending pick, flight step, ground,
// then the markers and objects through the object pass (world/ObjectPass.h).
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

// The faces in the order they are drawn.
constexpr SkyFace skyDrawOrder[skyFaceCount] = {SkyFace::PosY, SkyFace::NegY, SkyFace::NegX,
                                                SkyFace::PosX, SkyFace::PosZ, SkyFace::NegZ};

}  // namespace

const float World::plainSkyColour[4] = {sceneryGrey, sceneryGrey, sceneryGrey, 1.0f};

void World::render() {
    const bool skyCleared = skyInTheClear();
    if (!skyCleared)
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
    // Plain and unlit, the ground is the very grey of the cleared sky: only
    // its depth, which hides what lies below it, is left to draw.
    const bool depthOnly = skyCleared && !groundLit;
    if (depthOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawGround(objectPass.culling(view));
    if (depthOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!groundLit)
        glEnable(GL_LIGHTING);
    objectPass.drawFrame(objects, view);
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
        for (SkyFace face : skyDrawOrder) {
            if (texturesEnabled)
                glBindTexture(GL_TEXTURE_2D, skyFaceTexture(face));
            glBegin(GL_QUADS);
                for (const SkyCorner& v : skyQuads[static_cast<int>(face)]) {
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

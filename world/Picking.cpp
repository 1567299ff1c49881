// Selection-buffer picking: the objects are drawn once more in selection
// mode, each under its own name, with the projection narrowed to the pick
// region; the hits are queued for the input tick.
#include "world/World.h"

#include "camera/Camera.h"
#include "objects/Bounds.h"
#include "objects/SceneObject.h"
#include "platform/Output.h"
#include "platform/Toolkit.h"

#include <GL/glu.h>

#include <cstdlib>
#include <string>
#include <vector>

void World::pick() {
    pickRequested = false;
    const int height = toolkitWindowHeight();
    const int width = toolkitWindowWidth();
    // Nothing to hit, or no window to aim through; a zero-size selection
    // buffer is itself a GL error.
    if (objects.empty() || width <= 0 || height <= 0)
        return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    std::vector<GLuint> records;
    const GLint hits = runSelectionPass(pickRegion(), aspect, records);
    // -1 reports an overflowing buffer, which its size rules out: no result.
    if (hits <= 0)
        return;
    reportHits(hits);
    queueHits(hits, records);
}

// The request keeps the toolkit's rows, as input received them; the pick
// matrix counts GL rows, so they are flipped here, when the pick is served,
// against the window's height then.
PickRegion World::pickRegion() const {
    PickRegion region;
    if (pickRubberBand) {
        region.centreX = (pickX + pickX2) / 2;
        region.centreY = (toolkitToGlRow(pickY) + toolkitToGlRow(pickY2)) / 2;
        region.width = std::abs(pickX2 - pickX);
        region.height = std::abs(pickY2 - pickY);
    } else {
        region.centreX = pickX;
        region.centreY = toolkitToGlRow(pickY);
        region.width = region.height = pickSize;
    }
    // The pick matrix ignores a region without extent and would leave every
    // object in view hit; such a band is taken as one pixel thin instead.
    if (region.width < 1)
        region.width = 1;
    if (region.height < 1)
        region.height = 1;
    return region;
}

GLint World::runSelectionPass(const PickRegion& region, float aspect,
                              std::vector<GLuint>& records) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    // clang-format off
    glPushMatrix();
        glLoadIdentity();
        gluPickMatrix(region.centreX, region.centreY, region.width, region.height, viewport);
        gluPerspective(scenePerspective.fieldOfView, aspect, scenePerspective.nearPlane,
                       scenePerspective.farPlane);
        glMatrixMode(GL_MODELVIEW);  // still the camera's view
        const GLint hits = drawObjectsForPick(Frustum::fromCurrentMatrices(), records);
        glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // clang-format on
    glMatrixMode(GL_MODELVIEW);
    return hits;
}

GLint World::drawObjectsForPick(const Frustum& region, std::vector<GLuint>& records) {
    return objectPass.drawForPick(objects, region, records);
}

void World::reportHits(GLint hits) const {
    // Each pick goes out as it happens, and the frame never waits for the reader.
    const char* kind = pickRubberBand ? "multiple objects" : "one object";
    standardOutputLine(std::string("---selecting ") + kind + ", " + std::to_string(hits) +
                       " hits total\n");
}

// A band takes every hit in buffer order, which is the drawing order; a
// click takes the nearest front, then the nearer back, and on a full tie
// the earlier record.
void World::queueHits(GLint hits, const std::vector<GLuint>& records) {
    const std::size_t count = objects.size();
    bool chosen = false;
    GLuint bestMin = 0, bestMax = 0;
    std::size_t bestIndex = 0;
    std::size_t at = 0;
    for (GLint record = 0; record < hits; ++record) {
        if (at + HitRecord::firstName > records.size())
            break;
        const GLuint names = records[at + HitRecord::nameCount];
        const GLuint minDepth = records[at + HitRecord::minDepth];
        const GLuint maxDepth = records[at + HitRecord::maxDepth];
        const std::size_t nameAt = at + HitRecord::firstName;
        at = nameAt + names;
        if (names < 1 || nameAt >= records.size())
            continue;
        const std::size_t index = listIndexOfPickName(records[nameAt]);
        if (index >= count)
            continue;
        if (pickRubberBand) {
            pickedObjects.push_back(objects[index]);
            continue;
        }
        if (!chosen || minDepth < bestMin || (minDepth == bestMin && maxDepth < bestMax)) {
            chosen = true;
            bestMin = minDepth;
            bestMax = maxDepth;
            bestIndex = index;
        }
    }
    if (chosen)
        pickedObjects.push_back(objects[bestIndex]);
}

SceneObject* World::takePickedObject() {
    if (pickedObjects.empty())
        return nullptr;
    SceneObject* object = pickedObjects.front();
    pickedObjects.pop_front();
    return object;
}

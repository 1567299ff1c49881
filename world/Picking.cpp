// Selection-buffer picking: the objects are drawn once more in selection
// mode, each under its own name, with the projection narrowed to the pick
// region; the hits are queued for the input tick.
#include "world/World.h"

#include "platform/Toolkit.h"
#include "objects/SceneObject.h"

#include <GL/glu.h>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

constexpr double pickFieldOfView = 45.0;
constexpr double pickNearPlane = 1.0;
constexpr double pickFarPlane = 100000.0;
// One name on the stack: count, minimum depth, maximum depth, name.
constexpr std::size_t recordLength = 4;

} // namespace

void World::pick() {
    pickRequested = false;
    const int height = toolkitWindowHeight();
    const int width = toolkitWindowWidth();
    const std::size_t count = objects.size();
    // Nothing to hit, or no window to aim through; a zero-size selection
    // buffer is itself a GL error.
    if (count == 0 || width <= 0 || height <= 0)
        return;

    int centreX, centreY, regionWidth, regionHeight;
    if (pickRubberBand) {
        centreX = (pickX + pickX2) / 2;
        centreY = (2 * height - pickY - pickY2) / 2;
        regionWidth = std::abs(pickX2 - pickX);
        regionHeight = std::abs(pickY2 - pickY);
    } else {
        centreX = pickX;
        centreY = height - pickY;
        regionWidth = regionHeight = pickSize;
    }
    // The pick matrix ignores a region without extent and would leave every
    // object in view hit; such a band is taken as one pixel thin instead.
    if (regionWidth < 1)
        regionWidth = 1;
    if (regionHeight < 1)
        regionHeight = 1;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);

    std::vector<GLuint> buffer(recordLength * count);
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glRenderMode(GL_SELECT);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
        glLoadIdentity();
        gluPickMatrix(centreX, centreY, regionWidth, regionHeight, viewport);
        gluPerspective(pickFieldOfView, aspect, pickNearPlane, pickFarPlane);
        glMatrixMode(GL_MODELVIEW);  // still the camera's view
        glInitNames();
        glPushName(0);
        drawObjectsForPick();
        glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
    const GLint hits = glRenderMode(GL_RENDER);
    // -1 reports an overflowing buffer, which its size rules out: no result.
    if (hits <= 0)
        return;

    // Flushed, so a pipe or a log file sees each pick as it happens.
    if (pickRubberBand)
        std::cout << "---selecting multiple objects, " << hits << " hits total\n" << std::flush;
    else
        std::cout << "---selecting one object, " << hits << " hits total\n" << std::flush;

    // Records in buffer order, which is the drawing order.
    bool chosen = false;
    GLuint bestMin = 0, bestMax = 0, bestName = 0;
    std::size_t at = 0;
    for (GLint record = 0; record < hits; ++record) {
        if (at + 3 > buffer.size())
            break;
        const GLuint names = buffer[at];
        const GLuint minDepth = buffer[at + 1];
        const GLuint maxDepth = buffer[at + 2];
        const std::size_t nameAt = at + 3;
        at = nameAt + names;
        if (names < 1 || nameAt >= buffer.size())
            continue;
        const std::size_t index = buffer[nameAt] / 2;
        if (index >= count)
            continue;
        if (pickRubberBand) {
            pickedObjects.push_back(objects[index]);
            continue;
        }
        // Nearest front wins, then the nearer back; a full tie keeps the earlier.
        if (!chosen || minDepth < bestMin || (minDepth == bestMin && maxDepth < bestMax)) {
            chosen = true;
            bestMin = minDepth;
            bestMax = maxDepth;
            bestName = buffer[nameAt];
        }
    }
    if (chosen)
        pickedObjects.push_back(objects[bestName / 2]);
}

void World::drawObjectsForPick() {
    for (std::size_t k = 0; k < objects.size(); ++k) {
        SceneObject* object = objects[k];
        glLoadName(static_cast<GLuint>(2 * k));
        // A grab or move served here would unproject through the narrowed
        // pick projection and land far off; leave it to the visible pass,
        // which draws the object next, with the frame's own projection.
        bool grabPending = object->grabPending;
        bool movePending = object->movePending;
        object->grabPending = false;
        object->movePending = false;
        object->draw();
        object->grabPending = grabPending;
        object->movePending = movePending;
    }
}

SceneObject* World::takePickedObject() {
    if (pickedObjects.empty())
        return nullptr;
    SceneObject* object = pickedObjects.front();
    pickedObjects.pop_front();
    return object;
}

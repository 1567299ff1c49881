// Camera bookmarks and flights: a flight splits the way to a target pose into
// equal per-frame steps and lands exactly on the target in its last frame.
#include "world/World.h"

#include "camera/Camera.h"
#include "objects/SceneObject.h"

#include <cmath>

namespace {

// Speeds at or below this would stretch a flight over absurdly many frames.
constexpr float minimumSpeed = 0.0001f;
// A fly-to ends this many object sizes above and beyond the object, looking
// back along -x and down at it.
constexpr float flyToOffsetPerSize = 2.0f;
constexpr float flyToYaw = 180.0f;
constexpr float flyToPitch = -45.0f;
// The step count must stay an int.
constexpr double stepCountLimit = 2147483648.0;

// The way from `from` to `to`; angles by their plain difference, unwrapped.
CameraPose poseDifference(const CameraPose& to, const CameraPose& from) {
    return {to.x - from.x, to.y - from.y, to.z - from.z, to.yaw - from.yaw, to.pitch - from.pitch};
}

// Starts a flight over `difference` toward `target` at `speed` units per
// frame; a request whose step count cannot be formed starts nothing.
void startFlight(World& world, const CameraPose& difference, const CameraPose& target,
                 float speed) {
    const float d[5] = {difference.x, difference.y, difference.z, difference.yaw, difference.pitch};
    for (float component : d)
        if (!std::isfinite(component))
            return;
    float squares =
        difference.x * difference.x + difference.y * difference.y + difference.z * difference.z;
    float distance = std::sqrt(squares);
    float frames = distance / speed;
    if (!std::isfinite(frames) || std::floor(static_cast<double>(frames)) + 1.0 >= stepCountLimit)
        return;
    int steps = static_cast<int>(std::floor(frames)) + 1;
    world.flightStepsLeft = steps;
    world.flightStep.x = difference.x / steps;
    world.flightStep.y = difference.y / steps;
    world.flightStep.z = difference.z / steps;
    world.flightStep.yaw = difference.yaw / steps;
    world.flightStep.pitch = difference.pitch / steps;
    world.flightTarget = target;
    world.flightActive = true;
}

}  // namespace

void World::storeBookmark(unsigned slot) {
    if (slot >= bookmarkCount || slot >= bookmarks.size())
        return;
    Bookmark* bookmark = bookmarks[slot];
    bookmark->x = camera->x;
    bookmark->y = camera->y;
    bookmark->z = camera->z;
    bookmark->yaw = camera->yaw;
    bookmark->pitch = camera->pitch;
    bookmark->isSet = true;
}

void World::recallBookmark(unsigned slot, float speed) {
    if (speed < 0.0f || slot >= bookmarkCount || slot >= bookmarks.size() ||
        !(speed > minimumSpeed))
        return;
    const Bookmark* bookmark = bookmarks[slot];
    if (!bookmark->isSet)
        return;
    const CameraPose target = bookmark->pose();
    startFlight(*this, poseDifference(target, camera->pose()), target, speed);
}

void World::flyToObject(SceneObject* object, float speed) {
    // Callers pass 200; a speed of 0 would divide the way by nothing.
    if (!object || speed < 0.0f || !(speed > minimumSpeed))
        return;
    const float offset = flyToOffsetPerSize * object->size;
    const CameraPose target{object->x + offset, object->y + offset, object->z, flyToYaw,
                            flyToPitch};
    CameraPose difference = poseDifference(target, camera->pose());
    // From a negative heading the turn runs toward -180, the same heading as
    // the 180 the last frame sets.
    if (camera->yaw < 0.0f)
        difference.yaw = -flyToYaw - camera->yaw;
    startFlight(*this, difference, target, speed);
}

void World::stepFlight() {
    if (flightStepsLeft <= 0) {
        flightActive = false;
    } else if (flightStepsLeft == 1) {
        camera->setPose(flightTarget);
        flightActive = false;
    } else {
        camera->x = camera->x + flightStep.x;
        camera->y = camera->y + flightStep.y;
        camera->z = camera->z + flightStep.z;
        camera->yaw = camera->yaw + flightStep.yaw;
        // Mouse-look or steering during the flight can put the pitch near the
        // pole; a step that would carry it over is refused, as theirs are.
        // The last frame still lands on the target exactly.
        camera->tiltBy(flightStep.pitch);
        flightStepsLeft = flightStepsLeft - 1;
    }
}

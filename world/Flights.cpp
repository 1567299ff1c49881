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

// Starts a flight over `difference` toward `target` at `speed` units per
// frame; a request whose step count cannot be formed starts nothing.
void startFlight(World& world, const FlightPose& difference, const FlightPose& target,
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
    // Angles move by their plain difference, unwrapped.
    FlightPose difference;
    difference.x = bookmark->x - camera->x;
    difference.y = bookmark->y - camera->y;
    difference.z = bookmark->z - camera->z;
    difference.yaw = bookmark->yaw - camera->yaw;
    difference.pitch = bookmark->pitch - camera->pitch;
    FlightPose target;
    target.x = bookmark->x;
    target.y = bookmark->y;
    target.z = bookmark->z;
    target.yaw = bookmark->yaw;
    target.pitch = bookmark->pitch;
    startFlight(*this, difference, target, speed);
}

void World::flyToObject(SceneObject* object, float speed) {
    // Callers pass 200; a speed of 0 would divide the way by nothing.
    if (!object || speed < 0.0f || !(speed > minimumSpeed))
        return;
    const float offset = flyToOffsetPerSize * object->size;
    FlightPose target;
    target.x = object->x + offset;
    target.y = object->y + offset;
    target.z = object->z;
    target.yaw = flyToYaw;
    target.pitch = flyToPitch;
    FlightPose difference;
    difference.x = target.x - camera->x;
    difference.y = target.y - camera->y;
    difference.z = target.z - camera->z;
    // From a negative heading the turn runs toward -180, the same heading as
    // the 180 the last frame sets.
    difference.yaw = camera->yaw >= 0.0f ? flyToYaw - camera->yaw : -flyToYaw - camera->yaw;
    difference.pitch = flyToPitch - camera->pitch;
    startFlight(*this, difference, target, speed);
}

void World::stepFlight() {
    if (flightStepsLeft <= 0) {
        flightActive = false;
    } else if (flightStepsLeft == 1) {
        camera->x = flightTarget.x;
        camera->y = flightTarget.y;
        camera->z = flightTarget.z;
        camera->yaw = flightTarget.yaw;
        camera->pitch = flightTarget.pitch;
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

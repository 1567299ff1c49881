// Camera: the view transform, the moves with their position box, the turn
// with its heading wrap, and steering toward a window point.
#include "camera/Camera.h"

#include "platform/Toolkit.h"

#include <GL/glu.h>

#include <cmath>

namespace {
float sinDegrees(float degrees) { return static_cast<float>(std::sin(degreesToRadians(degrees))); }
float cosDegrees(float degrees) { return static_cast<float>(std::cos(degreesToRadians(degrees))); }
}  // namespace

Camera::Camera(float x, float y, float z, float yaw, float pitch)
    : x(x), y(y), z(z), yaw(yaw), pitch(pitch), fieldOfView(0.0f), steerRate(0.2f) {
    clampPosition();
}

Camera::Camera(const CameraPose& pose) : Camera(pose.x, pose.y, pose.z, pose.yaw, pose.pitch) {}

CameraPose Camera::pose() const { return {x, y, z, yaw, pitch}; }

void Camera::setPose(const CameraPose& pose) {
    x = pose.x;
    y = pose.y;
    z = pose.z;
    yaw = pose.yaw;
    pitch = pose.pitch;
}

void Camera::apply() {
    float targetY = sinDegrees(pitch) + y;
    gluLookAt(x, y, z, targetX(), targetY, targetZ(), 0.0, 1.0, 0.0);
}

float Camera::targetX() { return cosDegrees(yaw) * cosDegrees(pitch) + x; }

float Camera::targetZ() { return sinDegrees(yaw) * cosDegrees(pitch) + z; }

void Camera::clampPosition() {
    if (x >= limitXZ)
        x = limitXZ;
    else if (x <= -limitXZ)
        x = -limitXZ;
    if (y >= maxY)
        y = maxY;
    else if (y <= minY)
        y = minY;
    if (z >= limitXZ)
        z = limitXZ;
    else if (z <= -limitXZ)
        z = -limitXZ;
}

bool Camera::moveForward(float distance) {
    float cosPitch = cosDegrees(pitch);
    x = x + cosDegrees(yaw) * cosPitch * distance;
    y = y + sinDegrees(pitch) * distance;
    z = z + sinDegrees(yaw) * cosPitch * distance;
    clampPosition();
    return true;
}

bool Camera::moveBackward(float distance) {
    // Half a turn of pitch reverses all three components of the view direction.
    pitch = pitch + 180.0f;
    moveForward(distance);
    pitch = pitch - 180.0f;
    clampPosition();
    return true;
}

bool Camera::strafeLeft(float distance) {
    float savedPitch = pitch;
    pitch = 0.0f;
    yaw = yaw - 90.0f;
    moveForward(distance);
    yaw = yaw + 90.0f;
    pitch = savedPitch;
    clampPosition();
    return true;
}

bool Camera::strafeRight(float distance) {
    float savedPitch = pitch;
    pitch = 0.0f;
    yaw = yaw + 90.0f;
    moveForward(distance);
    yaw = yaw - 90.0f;
    pitch = savedPitch;
    clampPosition();
    return true;
}

bool Camera::turnYaw(float degrees) {
    // The wrap restarts from the far end of the range plus the step.
    float s = yaw + degrees;
    if (s >= 180.0f)
        yaw = degrees - 180.0f;
    else if (s <= -180.0f)
        yaw = 180.0f + degrees;
    else
        yaw = s;
    // That can leave the range: a step of a full turn or more (one long
    // mouse-look drag brings many) lands past it, and a step of 0 from
    // exactly 180 lands on -180 itself. A heading out of range makes the next
    // flight spin through every extra turn, so whole turns go, and -180
    // becomes 180.
    if (yaw > 180.0f || yaw <= -180.0f) {
        yaw = std::fmod(yaw, 360.0f);
        if (yaw > 180.0f)
            yaw -= 360.0f;
        else if (yaw <= -180.0f)
            yaw += 360.0f;
    }
    return true;
}

bool Camera::steerToward(int x, int y) {
    if (std::fabs(fieldOfView) < 0.0001f)
        return false;
    float width = static_cast<float>(toolkitWindowWidth());
    float height = static_cast<float>(toolkitWindowHeight());
    // A collapsed window has no centre to steer from; dividing by its size
    // would turn the heading into NaN.
    if (width <= 0.0f || height <= 0.0f)
        return false;
    // The horizontal gain uses the vertical angle scaled by the window's shape.
    float f = fieldOfView * height / width;
    float pitchStep = (fieldOfView - fieldOfView * y / (0.5f * height)) * steerRate;
    float yawStep = (x / (0.5f * width) * f - f) * steerRate;
    tiltBy(pitchStep);
    turnYaw(yawStep);
    return true;
}

// Refused rather than clamped: a step past the pole keeps the old pitch.
// Steering, mouse-look and flights all tilt through here; the plain moves
// never limit the pitch.
bool Camera::tiltBy(float degrees) {
    float candidate = pitch + degrees;
    if (!(std::fabs(candidate) <= pitchLimit))
        return false;
    pitch = candidate;
    return true;
}

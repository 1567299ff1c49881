// Camera: the single free-flying viewpoint, its view transform and its moves.
#pragma once

// Degrees to radians, rounded to single precision. Every angle of the camera
// and of the objects' screen projection goes through this one rule.
float degreesToRadians(float degrees);

class Camera {
public:
    // pose (flights and the sky box write these directly)
    float x;      // eye position, scene units
    float y;      // eye height, scene units; y is up
    float z;      // eye position, scene units
    float yaw;    // degrees; 0 looks along +x, 90 along +z
    float pitch;  // degrees; positive looks up
    // projection
    float fieldOfView;  // vertical, degrees; 0 disables steering
    float steerRate;    // gain of steerToward

    // Position box that every move ends in.
    static constexpr float limitXZ = 5000.0f;
    static constexpr float minY = 1.1f;
    static constexpr float maxY = 1000.0f;
    // Steepest pitch, degrees: past it the view flips over the pole, so
    // steering, mouse-look and flights refuse a step beyond it.
    static constexpr float pitchLimit = 89.8f;

    Camera(float x, float y, float z, float yaw, float pitch);

    void apply();                       // multiplies the current matrix by the look-at
    float targetX();                    // look-at target x, one unit along the view
    float targetZ();                    // look-at target z
    void clampPosition();               // forces the eye into the position box
    bool moveForward(float distance);   // along the view direction, units
    bool moveBackward(float distance);  // against the view direction, units
    bool strafeLeft(float distance);    // level, at right angles to the heading
    bool strafeRight(float distance);   // level, at right angles to the heading
    bool turnYaw(float degrees);        // wraps into (-180, 180]
    bool steerToward(int x, int y);     // toolkit window pixels, y down
};

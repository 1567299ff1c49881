// Camera: the single free-flying viewpoint, its view transform and its moves.
#pragma once

// Radians in half a turn, as every angle of the system is converted: a in
// degrees is (a * halfTurnRadians) / 180 in double precision. The camera,
// the objects' screen projection and the menu rings use this one value.
inline constexpr double halfTurnRadians = 3.1415926;
// The value GL's own rotation turns by, to full precision: the per-object
// marker is turned by glRotatef, so the batched marker, turned on our side,
// uses this one to turn the same way.
inline constexpr double glHalfTurnRadians = 3.14159265358979323846;

// Degrees to radians, rounded to single precision. Every angle of the camera,
// of the objects' screen projection and of the 2D discs goes through this
// one rule.
inline constexpr float degreesToRadians(float degrees) {
    return static_cast<float>((degrees * halfTurnRadians) / 180.0);
}
// Degrees to radians as GL's own rotation takes them, in double precision.
inline constexpr double glDegreesToRadians(double degrees) {
    return degrees * glHalfTurnRadians / 180.0;
}

// The perspective the scene is drawn and picked through.
struct ScenePerspective {
    double fieldOfView;  // vertical, degrees
    double nearPlane;    // scene units
    double farPlane;     // scene units
};
inline constexpr ScenePerspective scenePerspective{45.0, 1.0, 100000.0};

// An eye position and the two angles.
struct CameraPose {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // scene units
    float yaw = 0.0f, pitch = 0.0f;      // degrees
};
// Where the program's camera starts: 20 above the origin, looking along +x
// and 30 degrees down onto the first rows of the scene.
inline constexpr CameraPose cameraStartPose{0.0f, 20.0f, 0.0f, 0.0f, -30.0f};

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
    float steerRate;    // gain of steerToward; 0.2 until the program sets programSteerRate

    // Position box that every move ends in.
    static constexpr float limitXZ = 5000.0f;
    static constexpr float minY = 1.1f;
    static constexpr float maxY = 1000.0f;
    // Steepest pitch, degrees: past it the view flips over the pole, so
    // steering, mouse-look and flights refuse a step beyond it.
    static constexpr float pitchLimit = 89.8f;
    // The gain the program steers with, set at start-up and on every tick.
    static constexpr float programSteerRate = 0.05f;

    Camera(float x, float y, float z, float yaw, float pitch);
    explicit Camera(const CameraPose& pose);

    CameraPose pose() const;               // the eye position and the two angles
    void setPose(const CameraPose& pose);  // written as given: no box, no wrap

    void apply();                       // multiplies the current matrix by the look-at
    float targetX();                    // look-at target x, one unit along the view
    float targetZ();                    // look-at target z
    void clampPosition();               // forces the eye into the position box
    bool moveForward(float distance);   // along the view direction, units
    bool moveBackward(float distance);  // against the view direction, units
    bool strafeLeft(float distance);    // level, at right angles to the heading
    bool strafeRight(float distance);   // level, at right angles to the heading
    bool turnYaw(float degrees);        // wraps into (-180, 180]
    bool tiltBy(float degrees);         // false, pitch unchanged, past pitchLimit
    bool steerToward(int x, int y);     // toolkit window pixels, y down
};

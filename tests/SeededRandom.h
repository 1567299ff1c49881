// Random cases for the tests that judge a claim at random: a small
// generator of our own, so a seed draws the same cases on every standard
// library and processor, and the camera poses such tests look from.
#pragma once

#include "camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The seed a table draws with: `variable` from the environment when set,
// to try others, else the table's own.
inline std::uint64_t tableSeed(const char* variable, std::uint64_t fixed) {
    const char* text = std::getenv(variable);
    return text && *text ? std::strtoull(text, nullptr, 10) : fixed;
}

// splitmix64 over a seeded state.
struct Random {
    std::uint64_t state;
    explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) { next(); }
    std::uint64_t next() {
        // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double low, double high) { return low + (high - low) * unit(); }
    float floatBetween(double low, double high) { return static_cast<float>(between(low, high)); }
    bool chance(double p) { return unit() < p; }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(unit() * n) % n; }
    // Spread evenly over the orders of magnitude.
    float logBetween(double low, double high) {
        return static_cast<float>(std::exp(between(std::log(low), std::log(high))));
    }
};

// The yaw and pitch that look from `eye` toward `at`, in degrees.
inline void lookToward(CameraPose& eye, double atX, double atY, double atZ) {
    const double dx = atX - eye.x, dy = atY - eye.y, dz = atZ - eye.z;
    eye.yaw = static_cast<float>(std::atan2(dz, dx) * 180.0 / 3.141592653589793);
    const double pitch = std::atan2(dy, std::hypot(dx, dz)) * 180.0 / 3.141592653589793;
    eye.pitch = static_cast<float>(std::clamp(pitch, -89.9, 89.9));
}

// The start-up grid's extent: 100 columns 8 apart on x, rows 5 apart on z,
// the squares' centres from 8 to 12 high.
inline constexpr double gridFarX = 792, gridFarZ = 495, gridTopY = 12;

// From anywhere over or around the grid, toward some point of it and a
// little aside.
inline CameraPose poseOverTheGrid(Random& r) {
    CameraPose pose{r.floatBetween(-400, 1200), r.floatBetween(1.1, 400), r.floatBetween(-400, 900),
                    0, 0};
    lookToward(pose, r.between(0, gridFarX), r.between(0, 20), r.between(0, gridFarZ));
    pose.yaw += r.floatBetween(-30, 30);
    pose.pitch = std::clamp(pose.pitch + r.floatBetween(-15, 15), -89.9f, 89.9f);
    return pose;
}

// Within `reach` of (x, y, z), no lower than the camera's lowest height,
// toward it and a little aside.
inline CameraPose poseCloseTo(Random& r, float x, float y, float z, float reach) {
    CameraPose pose{x + r.floatBetween(-reach, reach),
                    std::max(1.1f, y + r.floatBetween(-0.4 * reach, 0.4 * reach)),
                    z + r.floatBetween(-reach, reach), 0, 0};
    lookToward(pose, x, y, z);
    pose.yaw += r.floatBetween(-25, 25);
    pose.pitch = std::clamp(pose.pitch + r.floatBetween(-20, 20), -89.9f, 89.9f);
    return pose;
}

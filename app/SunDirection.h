// Where the sun stands: the direction light 0 shines from, in scene units
// (only the direction counts). The sky box's texture paints its sun there, so
// the lit sides of the objects face the sun in the sky.
#pragma once

constexpr float sunDirectionX = 50.0f;
constexpr float sunDirectionY = 100.0f;
constexpr float sunDirectionZ = 150.0f;

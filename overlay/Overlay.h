// Overlays: the records of the 2D layer drawn over the scene, and the 2D
// frame that every overlay routine draws in.
#pragma once

#include <string>

// A named translucent disc, drawn as an 18-sided polygon.
class OverlayCursor {
public:
    int x = 1;                                    // centre, window pixels from the left
    int y = 1;                                    // centre, window pixels from the bottom
    float radius = -10.0f;                        // pixels; negative hides the disc
    float red = 1.0f, green = 1.0f, blue = 1.0f;  // limited to 0..1 when drawn
    float alpha = 0.5f;
    std::string name;  // key, compared exactly

    void draw();
};

// A named filled rectangle between two corners in any order.
class SelectionRect {
public:
    int x1 = 1, y1 = 1;  // first corner, window pixels from the bottom-left
    int x2 = 1, y2 = 1;  // opposite corner
    float red = 1.0f, green = 1.0f, blue = 1.0f;  // limited to 0..1 when drawn
    float alpha = 0.5f;
    std::string name;  // key, compared exactly

    void draw();
};

// One line of 18-point Helvetica in the current colour, baseline at (x, y),
// window pixels from the bottom-left corner, up to the text's first NUL as
// the font routines take a C string: the one text routine of the 2D layer
// and the statistics. Allocates nothing.
void drawBitmapText(float x, float y, const char* text);
// The same in black, as the message lines are drawn.
void drawOverlayText(float x, float y, const char* text);

// The 2D frame shared by the overlay routines: pixel orthographic projection
// over the current window, lighting off. end2D() undoes exactly what
// begin2D() did, in reverse; neither touches depth testing or model-view.
void begin2D();
void end2D();

// A regular polygon of circumradius `radius` around (x, y), one corner straight
// below the centre, filled by wedges of `wedgeDegrees` that share their edges;
// each wedge's far corner is built from its half angle in radians. Red, green
// and blue are limited to 0..1; a negative radius draws nothing.
void drawWedgeDisc(float x, float y, float radius, float red, float green, float blue, float alpha,
                   float wedgeDegrees, float halfWedgeRadians);

// Limits a colour component to 0..1.
float clampUnit(float value);

// Batches: the batched pass's way of drawing many markers and squares in
// few calls. They are gathered, in list order, into vertex arrays built
// afresh every frame from the objects' own fields. The buffers are kept from
// frame to frame and only ever grow, so a steady frame allocates nothing.
//
// The per-object routines (objects/SceneObjectDraw.cpp) draw the same
// pictures call by call and stay the reference; which object may join a
// batch is the object pass's rule (world/ObjectPass.h).
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

class SceneObject;

// One vertex of a batched marker, and its colour: black at some alpha, the
// same pattern for every marker, so written once, when the buffer grows.
struct MarkerVertex {
    float x, y, z;
};
struct MarkerColour {
    float red, green, blue, alpha;
};

// One vertex of a batched square: texture coordinate, colour, place.
struct SquareVertex {
    float s, t;
    float red, green, blue;
    float x, y, z;
};

class ObjectBatches {
public:
    std::vector<MarkerVertex> markerVertices;  // twelve per marker
    std::vector<MarkerColour> markerColours;   // one per marker vertex
    std::size_t markerCount = 0;               // gathered since the last drawMarkers()
    std::vector<SquareVertex> squareVertices;  // four per square
    std::size_t squareCount = 0;               // gathered since the last drawSquares()
    GLuint squareTexture = 0;                  // the texture every gathered square shows

    // Gathers the object's marker behind the ones before it.
    void addMarker(const SceneObject& object);
    // Draws the gathered markers as one run, as drawMarker would one by one:
    // flat, unlit, without depth test; leaves the line width at 1.
    void drawMarkers();

    // Gathers the object's square; squares of another texture are drawn first,
    // so the order of the list holds.
    void addSquare(const SceneObject& object);
    // Draws the gathered squares as one run, as drawBody would one by one.
    void drawSquares();
};

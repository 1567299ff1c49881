// Batches: the visible pass's way of drawing many objects in few calls. The
// markers and the textured squares are gathered, in list order, into vertex
// arrays built afresh every frame from the objects' own fields; the drag
// grid is sent one disc per call. The buffers are kept from frame to frame
// and only ever grow, so a steady frame allocates nothing.
//
// The per-object routines (objects/SceneObjectDraw.cpp) draw the same
// pictures call by call and stay the reference.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <vector>

class SceneObject;
class Frustum;

class ObjectBatches {
public:
    // markers: x, y, z per vertex, twelve vertices per marker
    std::vector<float> markerVertices;
    std::vector<float> markerColours;  // r, g, b, a; the same pattern for every marker
    std::size_t markerCount = 0;       // gathered since the last drawMarkers()
    // squares: s, t, r, g, b, x, y, z per vertex, four vertices per square
    std::vector<float> squareVertices;
    std::size_t squareCount = 0;  // gathered since the last drawSquares()
    GLuint squareTexture = 0;     // the texture every gathered square shows
    // the frame's objects in view, in list order, and for each whether it
    // keeps its own routine (both filled by the pass that uses them)
    std::vector<SceneObject*> visible;
    std::vector<char> ownRoutine;
    // one grid disc at a time: x, y, z from its centre per vertex
    std::vector<float> gridVertices;

    // Gathers the object's marker behind the ones before it.
    void addMarker(const SceneObject& object);
    // Draws the gathered markers as one run, as drawMarker would one by one:
    // flat, unlit, without depth test; leaves the line width at 1.
    void drawMarkers();

    // Gathers the object's square; squares of another texture are drawn first,
    // so the order of the list holds.
    void addSquare(const SceneObject& object);
    void drawSquares();

    // Both grid discs of a dragged object, each with the same vertices and
    // the same transform as drawGridDisc, leaving out lines that lie wholly
    // outside the volume.
    void drawDragGrid(const SceneObject& object, const Frustum& volume);

private:
    void drawGridDisc(const double centre[3], double radius, int spacing, const double colour[4],
                      const Frustum& volume);
};

// Batches: markers and squares gathered into vertex arrays.
#include "objects/Batches.h"

#include "camera/Camera.h"
#include "objects/SceneObject.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace {

// Each product and sum rounded to single precision on its own, as the
// driver's own transform of the reference rounds it. Contraction into fused
// multiply-adds is off for the whole build; where the processor keeps more
// than single precision in its registers (the x87 unit of 32-bit x86), a
// store to memory is what rounds, so a value goes through one.
#if FLT_EVAL_METHOD == 0
inline float rounded(float v) { return v; }
#else
inline float rounded(float v) {
    volatile float stored = v;
    return stored;
}
#endif

// origin + size * unit, rounded as the reference's scale and translation are.
inline float placed(float origin, float size, float unit) {
    return rounded(origin + rounded(size * unit));
}

constexpr std::size_t markerVerticesPerObject = 12;  // four turned triangles

// The marker quarter turned as drawMarker turns it, in object units: the
// four turns one after the other.
struct MarkerShape {
    MarkerCorner corners[markerVerticesPerObject];

    MarkerShape() {
        const MarkerQuarter& quarter = markerQuarter();
        std::size_t v = 0;
        for (float angle : SceneObject::markerTurns) {
            // A turn by minus the angle about y, as glRotatef builds it.
            const double radians = glDegreesToRadians(-angle);
            const float c = static_cast<float>(std::cos(radians));
            const float s = static_cast<float>(std::sin(radians));
            for (const MarkerCorner& k : quarter.corners)
                corners[v++] = {rounded(rounded(c * k.x) + rounded(s * k.z)),
                                rounded(rounded(-s * k.x) + rounded(c * k.z)), k.alpha};
        }
    }
};

const MarkerShape& markerShape() {
    static const MarkerShape shape;
    return shape;
}

// Grows a buffer to hold at least `count`; the capacity stays for later frames.
template <typename Vertex> Vertex* reserve(std::vector<Vertex>& buffer, std::size_t count) {
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

// The address of one field of the first vertex, for the array pointer calls.
template <typename Vertex>
const void* field(const std::vector<Vertex>& buffer, std::size_t offset) {
    return reinterpret_cast<const char*>(buffer.data()) + offset;
}

}  // namespace

void ObjectBatches::addMarker(const SceneObject& o) {
    const std::size_t first = markerCount * markerVerticesPerObject;
    const std::size_t end = first + markerVerticesPerObject;
    const MarkerShape& shape = markerShape();
    for (std::size_t v = markerColours.size(); v < end; ++v)
        markerColours.push_back(
            {0.0f, 0.0f, 0.0f, shape.corners[v % markerVerticesPerObject].alpha});
    MarkerVertex* out = reserve(markerVertices, end) + first;
    for (const MarkerCorner& c : shape.corners)
        *out++ = {placed(o.x, o.size, c.x), SceneObject::markerHeight, placed(o.z, o.size, c.z)};
    ++markerCount;
}

void ObjectBatches::drawMarkers() {
    if (markerCount > 0) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(MarkerVertex),
                        field(markerVertices, offsetof(MarkerVertex, x)));
        glColorPointer(4, GL_FLOAT, sizeof(MarkerColour),
                       field(markerColours, offsetof(MarkerColour, red)));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(markerCount * markerVerticesPerObject));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
    }
    glLineWidth(SceneObject::markerLineWidth);
    markerCount = 0;
}

void ObjectBatches::addSquare(const SceneObject& o) {
    if (squareCount > 0 && o.texture != squareTexture)
        drawSquares();
    squareTexture = o.texture;
    const std::size_t first = squareCount * 4;
    SquareVertex* out = reserve(squareVertices, first + 4) + first;
    const float red = o.drawnRed(), green = o.drawnGreen(), blue = o.drawnBlue();
    for (const SquareCorner& c : squareCorners)
        *out++ = {c.s, c.t, red, green, blue, placed(o.x, o.size, c.x), placed(o.y, o.size, c.y),
                  o.z};
    ++squareCount;
}

// Lit with whatever normal is current, as the square drawn alone is. The
// squares are opaque (an alpha of one from the colour, the lighting and the
// RGB texture alike), which blends to the very source, so they are drawn
// unblended and the driver need not read what lies beneath.
void ObjectBatches::drawSquares() {
    if (squareCount == 0)
        return;
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, squareTexture);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SquareVertex),
                      field(squareVertices, offsetof(SquareVertex, s)));
    glColorPointer(3, GL_FLOAT, sizeof(SquareVertex),
                   field(squareVertices, offsetof(SquareVertex, red)));
    glVertexPointer(3, GL_FLOAT, sizeof(SquareVertex),
                    field(squareVertices, offsetof(SquareVertex, x)));
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(squareCount * 4));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_BLEND);
    squareCount = 0;
}

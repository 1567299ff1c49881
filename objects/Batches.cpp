// Batches: markers and squares gathered into vertex arrays, the drag grid
// sent from one array per disc.
#include "objects/Batches.h"

#include "camera/Camera.h"
#include "objects/Bounds.h"
#include "objects/SceneObject.h"

#include <cmath>

namespace {

constexpr std::size_t markerVerticesPerObject = 12;  // four turned triangles
constexpr std::size_t squareFloatsPerVertex = 8;
constexpr GLsizei squareStride = squareFloatsPerVertex * sizeof(float);
// Alpha of the marker quarter's three corners: dark at the foot, clear outside.
constexpr float markerAlphas[3] = {0.5f, 0.0f, 0.0f};

// The marker quarter turned as drawMarker turns it, in object units: x, z per
// vertex, the four turns one after the other.
struct MarkerShape {
    float x[markerVerticesPerObject], z[markerVerticesPerObject];

    MarkerShape() {
        float cornerX, cornerZ;
        markerQuarterCorner(cornerX, cornerZ);
        const float quarterX[3] = {0.0f, cornerX, 0.0f};
        const float quarterZ[3] = {0.0f, cornerZ, -1.0f};
        std::size_t v = 0;
        for (float angle : SceneObject::markerTurns) {
            // A turn by minus the angle about y, as glRotatef builds it.
            const double radians = -angle * halfTurnRadians / 180.0;
            const float c = static_cast<float>(std::cos(radians));
            const float s = static_cast<float>(std::sin(radians));
            for (int k = 0; k < 3; ++k, ++v) {
                x[v] = c * quarterX[k] + s * quarterZ[k];
                z[v] = -s * quarterX[k] + c * quarterZ[k];
            }
        }
    }
};

const MarkerShape& markerShape() {
    static const MarkerShape shape;
    return shape;
}

// Grows a buffer to hold at least `floats`; the capacity stays for later frames.
void reserveFloats(std::vector<float>& buffer, std::size_t floats) {
    if (buffer.size() < floats)
        buffer.resize(floats);
}

}  // namespace

void ObjectBatches::addMarker(const SceneObject& o) {
    const std::size_t first = markerCount * markerVerticesPerObject;
    const std::size_t end = first + markerVerticesPerObject;
    if (markerColours.size() < end * 4) {
        // The colours never change: written once, when the buffer grows.
        std::size_t from = markerColours.size() / 4;
        markerColours.resize(end * 4);
        for (std::size_t v = from; v < end; ++v) {
            float* c = &markerColours[v * 4];
            c[0] = c[1] = c[2] = 0.0f;
            c[3] = markerAlphas[v % 3];
        }
    }
    reserveFloats(markerVertices, end * 3);
    const MarkerShape& shape = markerShape();
    float* out = &markerVertices[first * 3];
    for (std::size_t v = 0; v < markerVerticesPerObject; ++v, out += 3) {
        out[0] = o.x + o.size * shape.x[v];
        out[1] = SceneObject::markerHeight;
        out[2] = o.z + o.size * shape.z[v];
    }
    ++markerCount;
}

void ObjectBatches::drawMarkers() {
    if (markerCount > 0) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, markerVertices.data());
        glColorPointer(4, GL_FLOAT, 0, markerColours.data());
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
    reserveFloats(squareVertices, (first + 4) * squareFloatsPerVertex);
    const float red = o.drawnRed(), green = o.drawnGreen(), blue = o.drawnBlue();
    float* out = &squareVertices[first * squareFloatsPerVertex];
    for (const SquareCorner& c : squareCorners) {
        out[0] = c.s;
        out[1] = c.t;
        out[2] = red;
        out[3] = green;
        out[4] = blue;
        out[5] = o.x + o.size * c.x;
        out[6] = o.y + o.size * c.y;
        out[7] = o.z;
        out += squareFloatsPerVertex;
    }
    ++squareCount;
}

// Lit with whatever normal is current, as the square drawn alone is. The
// squares are opaque (an alpha of one from the colour, the lighting and the
// RGB texture alike), which blends to the very source, so they are drawn
// unblended and the driver need not read what lies beneath.
void ObjectBatches::drawSquares() {
    if (squareCount == 0)
        return;
    const float* data = squareVertices.data();
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, squareTexture);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, squareStride, data);
    glColorPointer(3, GL_FLOAT, squareStride, data + 2);
    glVertexPointer(3, GL_FLOAT, squareStride, data + 5);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(squareCount * 4));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_BLEND);
    squareCount = 0;
}

void ObjectBatches::drawDragGrid(const SceneObject& o, const Frustum& volume) {
    const double centre[3] = {o.x, o.y, o.z};
    drawGridDisc(centre, SceneObject::innerGridRadiusPerSize * o.size,
                 SceneObject::innerGridSpacing, SceneObject::innerGridColour, volume);
    drawGridDisc(centre, SceneObject::outerGridRadiusPerSize * o.size,
                 SceneObject::outerGridSpacing, SceneObject::outerGridColour, volume);
}

void ObjectBatches::drawGridDisc(const double centre[3], double radius, int spacing,
                                 const double colour[4], const Frustum& volume) {
    std::size_t used = 0;
    const double slack = volume.slackWithin({centre[0], centre[1], centre[2], radius});
    // The same single-precision offsets drawGridDisc sends, so the driver
    // transforms the very same vertices; a line is left out only when the
    // whole of it lies outside the volume.
    auto emit = [&](float ax, float az, float bx, float bz) {
        const double from[3] = {centre[0] + ax, centre[1], centre[2] + az};
        const double to[3] = {centre[0] + bx, centre[1], centre[2] + bz};
        if (!volume.maySegmentShow(from, to, slack))
            return;
        reserveFloats(gridVertices, used + 6);
        float* out = &gridVertices[used];
        out[0] = ax, out[1] = 0.0f, out[2] = az;
        out[3] = bx, out[4] = 0.0f, out[5] = bz;
        used += 6;
    };
    forEachGridDiscLine(centre, radius, spacing, emit);
    if (used == 0)
        return;
    // clang-format off
    glPushMatrix();
        glColor4d(colour[0], colour[1], colour[2], colour[3]);
        glTranslated(centre[0], centre[1], centre[2]);
        glDisable(GL_LIGHTING);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, gridVertices.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(used / 3));
        glDisableClientState(GL_VERTEX_ARRAY);
        glEnable(GL_LIGHTING);
    glPopMatrix();
    // clang-format on
}

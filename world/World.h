// World: the scene container. It holds the object list, the pick request and
// its result queue, the 2D overlay state, the menu registry, the camera
// bookmarks with the running flight, and the sky box and ground scenery.
//
// Its operations are defined beside the subsystem they serve:
//   world/World.cpp        construction, object list, scenery textures
//   world/Render.cpp       render pass, sky box, ground
//   world/ObjectPass.cpp   the markers and objects of a frame and a pick
//   world/Picking.cpp      selection-buffer picking
//   world/Flights.cpp      bookmarks and camera flights
//   world/Layer.cpp        message lines, cursors, rectangles, menu registry,
//                          and the 2D pass over the scene
#pragma once

#include "camera/Camera.h"
#include "objects/ObjectIndex.h"
#include "world/ObjectPass.h"
#include "world/SkyBoxGeometry.h"

#include <GL/gl.h>

#include <deque>
#include <string>
#include <vector>

class SceneObject;
class RadialMenu;
class OverlayCursor;
class SelectionRect;
class Frustum;
struct BoundingSphere;

// The message lines drawn at the top left; index 0 is the top line. There
// are always messageLineCount of them.
using MessageLines = std::deque<std::string>;
constexpr unsigned messageLineCount = 10;

// One stored camera pose per slot, 0 to bookmarkCount - 1: a digit key each.
constexpr unsigned bookmarkCount = 10;
class Bookmark {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;  // camera position
    float yaw = 0.0f, pitch = 0.0f;      // camera angles, degrees
    bool isSet = false;                  // the slot holds a stored pose

    CameraPose pose() const { return {x, y, z, yaw, pitch}; }
};

// The region a pick looks through, GL window pixels (y up): its centre and
// its extent, as the pick matrix takes them.
struct PickRegion {
    int centreX, centreY;
    int width, height;
};

class World {
public:
    // ground grid: tiles from floor(n/2) - n to floor(n/2) on each axis
    int groundGridX;
    int groundGridZ;

    Camera* camera;  // the application's camera; not owned

    // scene
    // Drawing order; position = pick identity; never freed. Reads as a deque;
    // keeps the index the frame and the picks visit through (ObjectIndex.h).
    ObjectList objects;
    std::deque<SceneObject*> pickedObjects;  // FIFO filled by pick(), drained by the input tick
    std::deque<RadialMenu*> menus;           // owned; titles unique; later ones drawn on top

    // pick request: written by mouse input, served by the next render()
    bool pickRequested;
    bool pickRubberBand;  // false: a click
    int pickX, pickY;     // click point or first corner, toolkit pixels (y down)
    int pickSize;         // side of a click's pick square, pixels
    int pickX2, pickY2;   // second rubber-band corner

    // 2D layer
    MessageLines messageLines;                  // always messageLineCount lines
    std::deque<OverlayCursor*> cursors;         // owned; one per name
    std::deque<SelectionRect*> selectionRects;  // owned; one per name

    // bookmarks and flight: keys start flights, render() steps them
    std::deque<Bookmark*> bookmarks;  // slot k at index k
    bool flightActive;                // cleared by input to cancel
    int flightStepsLeft;              // frames left
    CameraPose flightStep;            // added on every frame but the last
    CameraPose flightTarget;          // set on the last frame

    // scenery
    bool texturesEnabled;  // key t
    float groundTileSize;  // world units per tile edge
    float groundSnapStep;  // follow step; also the texture's repeat length
    GLuint texPosX, texNegX, texPosY, texNegY, texPosZ, texNegZ;  // sky box faces; 0 = untextured
    GLuint texGround;
    float groundOffsetX, groundOffsetZ;  // ground grid translation, multiples of groundSnapStep
    bool groundLit;                      // key y

    explicit World(Camera* camera);  // needs a current GL context

    // object list
    void addObject(SceneObject* object);     // appends; no duplicate test
    bool removeObject(SceneObject* object);  // first occurrence; false if absent
    // Removes the first occurrence of each listed object in one pass over the
    // object list; the result equals calling removeObject for each in turn.
    void removeObjects(const std::vector<SceneObject*>& victims);

    // scenery
    void loadTextures();
    GLuint& skyFaceTexture(SkyFace face);  // the texPos/texNeg member of that face
    void drawSkyBox();
    // Every tile, or only those that may show in `view` when one is given.
    void drawGround(const Frustum* view = nullptr);
    BoundingSphere groundTileBounds(int i, int j) const;  // tile i, j as drawGround places it

    // render pass
    ObjectPass objectPass;  // markers and objects, batched or one by one; see ObjectPass.h
    void render();
    // Without its textures the sky box is one plain grey over the whole
    // window: the frame's clear paints it, and render() then draws no box.
    // The per-object reference draws the box as ever, so the two ways
    // compare the clear against the box.
    bool skyInTheClear() const { return !texturesEnabled && !objectPass.perObject; }
    static const float plainSkyColour[4];

    // picking (world/Picking.cpp)
    void pick();                    // serves the request: region, selection pass, hits
    PickRegion pickRegion() const;  // of the request, in GL window pixels
    // Draws what the region can hit in selection mode; returns the hit
    // count and leaves the hit records in `records`.
    GLint runSelectionPass(const PickRegion& region, float aspect, std::vector<GLuint>& records);
    // The selection pass under the names 2 k, through the object pass;
    // returns the hit count. Serves no request.
    GLint drawObjectsForPick(const Frustum& region, std::vector<GLuint>& records);
    void reportHits(GLint hits) const;  // the summary line on standard output
    void queueHits(GLint hits, const std::vector<GLuint>& records);
    SceneObject* takePickedObject();  // oldest queued hit, or null

    // bookmarks and flights
    void storeBookmark(unsigned slot);
    void recallBookmark(unsigned slot, float speed);
    void flyToObject(SceneObject* object, float speed);
    void stepFlight();

    // overlays (y arguments are toolkit pixels, y down)
    void setMessage(unsigned line, std::string text);
    void setCursor(int x, int y, float radius, float red, float green, float blue, float alpha,
                   std::string name);
    void setSelectionRect(int x1, int y1, int x2, int y2, float red, float green, float blue,
                          float alpha, std::string name);
    bool removeSelectionRect(std::string name);
    void renderOverlays();  // the whole 2D pass
    void drawMessageLines();
    void drawRectsAndCursors();

    // menus
    void addMenu(RadialMenu* menu);  // takes ownership; a duplicate title is destroyed
    bool removeMenu(std::string title);
};

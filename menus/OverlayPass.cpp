// The 2D pass over the finished 3D picture: message lines, menus, rectangles
// and cursors. It sits on the menus floor because it draws both the overlay
// records below it and the menus.
#include "menus/RadialMenu.h"
#include "world/World.h"

#include <GL/gl.h>

void World::renderOverlays() {
    glDisable(GL_DEPTH_TEST);  // nothing in the scene may hide the layer
    drawMessageLines();
    for (RadialMenu* menu : menus)
        menu->draw();
    drawRectsAndCursors();
    glEnable(GL_DEPTH_TEST);
}

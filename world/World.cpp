// World: construction, the object list and the scenery textures.
#include "world/World.h"

#include "objects/SceneObject.h"
#include "world/RawTexture.h"
#include "world/TextureFiles.h"

#include <cmath>
#include <unordered_map>

namespace {
constexpr int startObjectCount = 1000;
constexpr float startObjectColour = 0.99f;
}  // namespace

World::World(Camera* camera) {
    groundTileSize = 12000.0f;
    groundSnapStep = 300.0f;
    groundGridX = 15;
    groundGridZ = 15;
    this->camera = camera;
    groundOffsetX = 0.0f;
    groundOffsetZ = 0.0f;
    texPosX = texNegX = texPosY = texNegY = texPosZ = texNegZ = texGround = 0;

    GLuint documentTexture = loadRawTexture(documentTextureFile.name, documentTextureFile.side,
                                            documentTextureFile.side);
    glBindTexture(GL_TEXTURE_2D, 0);  // name 0 is bound between frames
    // A grid of 100 columns 8 apart; every ten objects the row moves 5 on z.
    for (int i = 0; i < startObjectCount; ++i) {
        float x = static_cast<float>(8 * (i % 100));
        float y = static_cast<float>(2.0 * std::sin(static_cast<double>(i)) + 10.0);
        float z = static_cast<float>(5 * (i / 10));
        SceneObject* object = new SceneObject(x, y, z, camera, documentTexture);
        object->baseRed = object->baseGreen = object->baseBlue = startObjectColour;
        object->red = object->green = object->blue = startObjectColour;
        objects.push_back(object);
    }

    pickRequested = false;
    pickRubberBand = false;
    flightActive = false;
    texturesEnabled = false;
    groundLit = false;
    pickX = pickY = pickSize = pickX2 = pickY2 = 0;
    flightStepsLeft = 0;
    flightStep = CameraPose();
    flightTarget = CameraPose();

    for (unsigned i = 0; i < messageLineCount; ++i)
        messageLines.push_back(std::string());
    for (unsigned i = 0; i < bookmarkCount; ++i)
        bookmarks.push_back(new Bookmark());
}

void World::addObject(SceneObject* object) { objects.push_back(object); }

bool World::removeObject(SceneObject* object) {
    auto found = objects.find(object);
    if (found == objects.end())
        return false;
    objects.erase(found);  // unlinked only: objects are never freed
    return true;
}

void World::removeObjects(const std::vector<SceneObject*>& victims) {
    if (victims.empty())
        return;
    // How many leading occurrences of each object are still to go: removing
    // the first occurrence once per listed entry, as repeated removeObject
    // calls would, but in one pass that keeps the order of the rest.
    std::unordered_map<SceneObject*, int> pending;
    pending.reserve(victims.size());
    for (SceneObject* victim : victims)
        ++pending[victim];
    objects.removeWhere([&](SceneObject* object) {
        auto found = pending.find(object);
        if (found == pending.end() || found->second == 0)
            return false;
        --found->second;
        return true;
    });
}

void World::loadTextures() {
    for (int face = 0; face < skyFaceCount; ++face) {
        const TextureFile& file = skyFaceTextureFiles[face];
        skyFaceTexture(static_cast<SkyFace>(face)) =
            loadRawTexture(file.name, file.side, file.side);
    }
    texGround =
        loadRawTexture(groundTextureFile.name, groundTextureFile.side, groundTextureFile.side);
    // The loader leaves its texture bound; the first frame expects name 0.
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint& World::skyFaceTexture(SkyFace face) {
    static constexpr GLuint World::*fields[skyFaceCount] = {&World::texPosX, &World::texPosY,
                                                            &World::texPosZ, &World::texNegX,
                                                            &World::texNegY, &World::texNegZ};
    return this->*fields[static_cast<int>(face)];
}

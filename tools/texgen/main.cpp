// varnholt-texgen [output-folder]: writes the world's eight texture files into
// the folder (default: the current one). Silent on success.
#include "TextureGenerator.h"

#include <cstdio>
#include <string>

namespace {

// Failure is reported here with the full path, so callers need only turn false into an exit
// status.
bool writeTexture(const std::string& folder, const char* name,
                  const std::vector<unsigned char>& pixels) {
    std::string path = folder + "/" + name;
    if (!writeRawFile(path, pixels)) {
        std::fprintf(stderr, "varnholt-texgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: varnholt-texgen [output-folder]\n");
        return 2;
    }
    // The separator is added later, so an empty argument yields "/name", a path at the root.
    const std::string folder = argc == 2 ? argv[1] : ".";

    // The || stops at the first failure: later textures are not even generated, and files already
    // written stay.
    if (!writeTexture(folder, documentTextureFile.name, makeDocumentTexture()) ||
        !writeTexture(folder, groundTextureFile.name, makeGroundTexture())) {
        return 1;
    }
    // One index picks both the file name and the SkyFace, so the table must keep the enum's order.
    for (int face = 0; face < skyFaceCount; ++face) {
        if (!writeTexture(folder, skyFaceTextureFiles[face].name,
                          makeSkyFace(static_cast<SkyFace>(face)))) {
            return 1;
        }
    }
    return 0;
}

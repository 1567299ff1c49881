// The GL renderers the tests run on, a row each, as the desktop matrix has a
// row per desktop: each names the renderer as GL_RENDERER does and gives the
// environment that picks it. VARNHOLT_TEST_RENDERER names the row for the
// GL tests (ctest sets it per row, tests/CMakeLists.txt); the end-to-end
// scenarios hand a row's environment to the program they start.
#pragma once

#include <cstring>
#include <string>
#include <vector>

struct Renderer {
    const char* name;
    std::vector<std::string> environment;  // NAME=value
};

// The first row is the reference the others must match.
inline const Renderer renderers[] = {
    {"llvmpipe", {"GALLIUM_DRIVER=llvmpipe"}},
    // Mesa 22.3's softpipe hangs at the first pick in its LLVM vertex
    // stage; without it, it picks and draws as llvmpipe does.
    {"softpipe", {"GALLIUM_DRIVER=softpipe", "DRAW_USE_LLVM=0"}},
};

inline const Renderer& referenceRenderer() { return renderers[0]; }

// The row of that name, or null.
inline const Renderer* rendererNamed(const char* name) {
    for (const Renderer& renderer : renderers)
        if (std::strcmp(renderer.name, name) == 0)
            return &renderer;
    return nullptr;
}

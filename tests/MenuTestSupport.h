// Radial menu test support shared by the layout tests (no window) and the
// drawing tests: the fixture that builds numbered menus and the demo menu's
// labels.
#pragma once

#include "menus/RadialMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Fixture: `WorldBase` (WorldModelTest or WorldTest) with a menu maker.
template <typename WorldBase> class MenuFixture : public WorldBase {
protected:
    // A menu with items "0", "1", ... at toolkit position (x, y).
    std::unique_ptr<RadialMenu> menuWith(int count, int x, int y) {
        auto menu = std::make_unique<RadialMenu>("menu", x, y, nullptr);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(menu->addItem(new MenuItem(std::to_string(i))));
        return menu;
    }
};

inline const char* const demoLabels[] = {
    "Once upon a time...",
    "In a forest far far away...",
    "This is a very long sentence that should go out of the circle",
    "asdf",
    "qorv",
    "Move?",
    "Hg - Mercury",
};

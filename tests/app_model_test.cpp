// Application shell: the frame-rate measurement and the number formatting,
// with no window: the clock is the toolkit fake's.
#include "app/Application.h"
#include "tests/ToolkitFake.h"

#include <gtest/gtest.h>

TEST(FormatNumber, WritesWhatADefaultStreamWrites) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0"},           {1000.0f, "1000"},     {0.5f, "0.5"},
        {1e-5f, "1e-05"},      {0.0001f, "0.0001"},   {123456789.0f, "1.23457e+08"},
        {999999.0f, "999999"}, {1000000.0f, "1e+06"}, {-2.5f, "-2.5"},
        {-1000.0f, "-1000"},   {59.8802f, "59.8802"}, {1.0f / 3.0f, "0.333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST(UpdateFps, MeasuresEveryFiftyFramesFromTheToolkitClock) {
    ToolkitFake fake;
    theToolkitFake = &fake;
    Application app;
    fake.clockMs = 1000;
    app.lastFpsClock = 1000;
    fake.clockMs = 1500;
    for (int i = 0; i < 49; ++i)
        app.updateFps();
    EXPECT_EQ(app.framesPerSecond, 0.0f);  // shown as 0 until the 50th frame
    EXPECT_EQ(app.lastFpsClock, 1000);
    app.updateFps();
    EXPECT_FLOAT_EQ(app.framesPerSecond, 100.0f);  // 50 frames in half a second
    EXPECT_EQ(app.lastFpsClock, 1500);

    // Fifty frames inside one clock tick: the figure stays, the reference moves.
    for (int i = 0; i < 50; ++i)
        app.updateFps();
    EXPECT_FLOAT_EQ(app.framesPerSecond, 100.0f);
    EXPECT_EQ(app.lastFpsClock, 1500);
    fake.clockMs = 3500;
    for (int i = 0; i < 50; ++i)
        app.updateFps();
    EXPECT_FLOAT_EQ(app.framesPerSecond, 25.0f);
    EXPECT_EQ(app.frameCount, 150u);
    theToolkitFake = nullptr;
}

TEST(UpdateFps, FrameCountWraps) {
    ToolkitFake fake;
    theToolkitFake = &fake;
    Application app;
    app.frameCount = 0xFFFFFFFFu;
    app.updateFps();
    EXPECT_EQ(app.frameCount, 0u);
    theToolkitFake = nullptr;
}

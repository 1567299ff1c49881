// Application shell: the frame-rate measurement and the number formatting,
// with no window: the clock is the toolkit fake's.
#include "app/Application.h"
#include "tests/ModelTest.h"

#include <gtest/gtest.h>

#include <string>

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
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
        // The HUD's line on the stack reads as the prefix and the same text.
        char line[hudLineLength];
        EXPECT_EQ(std::string(formatHudLine(line, "Object Count: ", c.value)),
                  std::string("Object Count: ") + c.text)
            << c.value;
    }
}

using UpdateFps = ModelTest;

TEST_F(UpdateFps, MeasuresEveryFiftyFramesFromTheToolkitClock) {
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
}

// 2^32 is no multiple of fifty, so the measurement at the wrap follows the
// one before it by 46 frames: the figure must count those, not fifty.
TEST_F(UpdateFps, TheFigureStaysTrueAcrossTheCountersWrap) {
    Application app;
    constexpr int frameMs = 10;    // a steady 100 frames a second
    app.frameCount = 4294967200u;  // a measurement was just taken
    fake.clockMs = 1000;
    app.lastFpsClock = 1000;
    int measurements = 0;
    for (int frame = 0; frame < 200; ++frame) {
        fake.clockMs += frameMs;
        const std::int64_t before = app.lastFpsClock;
        app.updateFps();
        if (app.lastFpsClock != before) {
            ++measurements;
            EXPECT_FLOAT_EQ(app.framesPerSecond, 100.0f) << "measured at frame " << app.frameCount;
        }
    }
    EXPECT_EQ(app.frameCount, 104u);  // wrapped
    EXPECT_EQ(measurements, 4);       // at 4294967250, then at 0 (46 frames on), 50 and 100
}

// Telling presents that wait for the display from presents that only claim to: the median of the
// timed presents against half a refresh, the first few ignored, nothing decided before enough.
#include "platform/sdl/PresentTiming.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gt::PresentTiming;

// `first` for the presents while the window is mapped, then `rest` for the others.
PresentTiming Timed(double displayHz, double first, const std::vector<double>& rest, int count) {
    PresentTiming t(displayHz);
    for (int i = 0; i < 4; ++i)
        t.Add(first);
    for (int i = 0; i < count; ++i)
        t.Add(rest[static_cast<std::size_t>(i) % rest.size()]);
    return t;
}

TEST(PresentTiming, WaitsOnlyWhenMostPresentsTakeMostOfARefresh) {
    struct Case {
        const char* what;
        double hz;
        std::vector<double> presents;
        bool waits;
    };
    const Case cases[] = {
        {"60 Hz vsync, a frame's work before each", 60, {0.0155, 0.0161, 0.0149}, true},
        {"X11 software present that returns at once", 60, {0.0004, 0.0003, 0.0005}, false},
        {"a slow copy of a big window, still no wait", 60, {0.003, 0.0035}, false},
        {"a few long presents among quick ones (a busy machine)", 60, {0.0004, 0.0004, 0.03}, false},
        {"144 Hz vsync", 144, {0.0062, 0.0065}, true},
        {"240 Hz: at least 2 ms counts as waiting", 240, {0.0019}, false},
        {"no rate reported: taken as 60 Hz", 0, {0.005}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PresentTiming t = Timed(c.hz, 0.05, c.presents, PresentTiming::kSamples);
        EXPECT_TRUE(t.Known());
        EXPECT_EQ(t.Waits(), c.waits) << "median " << t.Median();
        const std::string line = t.Describe(60);
        EXPECT_NE(line.find(c.waits ? "Presents wait for the display" : "do not wait"), std::string::npos)
            << line;
    }
}

TEST(PresentTiming, DecidesNothingBeforeEnoughPresentsAndIgnoresTheFirst) {
    // The first presents take long (the window being mapped) and are not counted.
    PresentTiming t = Timed(60, 0.05, {0.0004}, PresentTiming::kSamples - 1);
    EXPECT_FALSE(t.Known());
    EXPECT_FALSE(t.Waits());
    t.Add(0.0004);
    EXPECT_TRUE(t.Known());
    EXPECT_FALSE(t.Waits());
    EXPECT_NEAR(t.Median(), 0.0004, 1e-9);
    // Later presents change nothing once it is known.
    for (int i = 0; i < 100; ++i)
        t.Add(0.016);
    EXPECT_FALSE(t.Waits());
    EXPECT_NE(t.Describe(30).find("own pace of 30 frames a second"), std::string::npos) << t.Describe(30);
}

} // namespace

// The frame time read-out: its smoothing converges on the frame rate, and its
// overlay draws cyan at the top-left only while it is shown.
#include "presentation/ui/FrameChecker.hpp"
#include "platform/Render.hpp"
#include "platform/headless/HeadlessBackend.hpp"

#include <gtest/gtest.h>

using namespace gt;

namespace {

int CyanPixels(const HeadlessBackend& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color c = b.PixelAt(x, y);
            if (c.r < 0.3f && c.g > 0.6f && c.b > 0.6f) ++n;
        }
    return n;
}

TEST(FrameChecker, ConvergesOnASteadyFrameRate) {
    HeadlessBackend backend;
    FrameChecker fc;
    for (int i = 0; i < 300; ++i)
        backend.Step({}, HeadlessBackend::Draw::No);
    EXPECT_NEAR(fc._deltaTime, 1.0f / 60.0f, 1e-5f);
    EXPECT_EQ(fc.Text(), "16.7ms (60fps)");

    // Weight 0.1: one frame of 1/30 s moves the average a tenth of the way.
    HeadlessBackend::Options o;
    o.step = 1.0f / 30.0f;
    HeadlessBackend slow(o);
    const float before = fc._deltaTime;
    slow.Step({}, HeadlessBackend::Draw::No);
    EXPECT_NEAR(fc._deltaTime, before + (1.0f / 30.0f - before) * 0.1f, 1e-6f);
}

TEST(FrameChecker, DrawsCyanAtTheTopLeftWhileVisible) {
    HeadlessBackend::Options o;
    o.width = 360;
    o.height = 640; // the label is 2% of the height: 12 px
    HeadlessBackend backend(o);
    backend.GetRenderer()->SetClearColor({0, 0, 0, 1});
    FrameChecker fc;
    backend.Step();
    EXPECT_GT(CyanPixels(backend, 0, 0, 120, 13), 20);
    EXPECT_EQ(CyanPixels(backend, 0, 14, 360, 640), 0);
    EXPECT_EQ(CyanPixels(backend, 200, 0, 360, 13), 0);

    fc.SetVisible(false);
    backend.Step();
    EXPECT_EQ(CyanPixels(backend, 0, 0, 360, 640), 0);
}

} // namespace

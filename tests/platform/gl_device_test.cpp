#include <gtest/gtest.h>

#include "gl_test_device.h"

namespace {

TEST_F(GlDeviceTest, ClearsAndPresentsTheBackBuffer) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0),
              D3D_OK);
    Show();
    EXPECT_EQ(frameWidth_, kSize);
    EXPECT_TRUE(Near(At(0, 0), {0x33, 0x66, 0x99, 255}, 0));
    EXPECT_TRUE(Near(At(kSize - 1, kSize - 1), {0x33, 0x66, 0x99, 255}, 0));
    // Discarded back buffers come back black.
    Show();
    EXPECT_TRUE(Near(At(10, 10), {0, 0, 0, 255}, 0));
}

TEST_F(GlDeviceTest, ScreenQuadsCoverTheirPixelsTopRowFirst) {
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Pixel centres sit on integers: x 0..16 covers pixels 0 to 15.
    Quad(0, 0, 16, 8, 0xFFFF0000);
    Show();
    EXPECT_TRUE(Near(At(0, 0), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(At(15, 7), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(At(16, 7), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(At(15, 8), {0, 0, 0, 255}, 0));
}

}  // namespace

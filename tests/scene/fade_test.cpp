/*
 * Checks the fade node. Update moves alpha toward opaque or transparent at its speed and keeps it
 * within 0 to 255. Load reads a colour and a speed from a record. Render sets no render state
 * while alpha is zero, and after it draws it restores the resting blend and depth states.
 */
#include "scene/fade.h"

#include <gtest/gtest.h>

#include "scene/scene_reader.h"
#include "support/scripted_direct3d.h"

namespace {

// Each millisecond moves alpha by speed / 100. So 40 ms at 30 gives 12, a fade out from 100 ends
// at 88, and 850 ms covers the whole range from 0 to 255.
TEST(TNode_Fade, MovesAlphaAtItsSpeedAndStaysInRange) {
    const struct {
        float start;
        int fadeIn;
        float ms;
        float expected;
    } cases[] = {
        {0, 1, 40, 12},                         // 40 ms at speed 30
        {100, 0, 40, 88}, {250, 1, 1000, 255},  // never past opaque
        {20, 0, 1000, 0},                       // never below transparent
        {0, 1, 850, 255},                       // a full fade takes 850 ms
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TNode_Fade fade;
        fade.Init();
        // alpha and fadeIn are set after Init so that its defaults cannot overwrite the case being
        // tried.
        fade.alpha = c.start;
        fade.fadeIn = c.fadeIn;
        fade.Update(c.ms);
        EXPECT_FLOAT_EQ(fade.alpha, c.expected) << c.start << " " << c.fadeIn << " " << c.ms;
        fade.Release();
    }
}

TEST(TNode_Fade, ReadsColourAndSpeedAndSetsNoStateWhileTransparent) {
    TNode_Fade fade;
    fade.Init();
    // The record holds red, green, blue and speed; Load leaves the trailing End unread for whoever
    // reads next.
    const char record[] = "0 0 0 15 End";
    SceneReader in(record, sizeof record - 1);
    fade.Load(in);
    EXPECT_EQ(fade.red, 0);
    EXPECT_FLOAT_EQ(fade.speed, 15.0f);
    EXPECT_EQ(in.Token(), "End");

    ScriptedScript script;
    script.adapters.push_back(StandardAdapter());
    ScopedScriptedDirect3D scripted(script);
    IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params = {};
    IDirect3DDevice8* device = nullptr;
    ASSERT_TRUE(SUCCEEDED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device)));
    fade.alpha = 0.0f;
    fade.Render(device);
    // The scripted device records every render state that is set, so all of them still being zero
    // shows that a transparent fade set no render state at all.
    for (DWORD state = 0; state < D3DRS_COUNT; ++state) {
        EXPECT_EQ(scripted.Record().renderStates[state], 0u) << "state " << state;
    }
    fade.alpha = 64.0f;
    fade.Render(device);
    // Drawn, then the resting additive blend and depth test are back.
    EXPECT_EQ(scripted.Record().renderStates[D3DRS_DESTBLEND], D3DBLEND_ONE);
    EXPECT_EQ(scripted.Record().renderStates[D3DRS_ZENABLE], 1u);
    EXPECT_EQ(scripted.Record().renderStates[D3DRS_ALPHABLENDENABLE], 0u);
    device->Release();
    direct3d->Release();
    fade.Release();
}

}  // namespace

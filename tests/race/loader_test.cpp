// The loading screen: its tips, the order they come in load after load, and
// whole frames drawn by the real device with the bar and a tip in place.

#include "race/loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/frame_globals.h"
#include "hud_fixtures.h"
#include "platform/system.h"
#include "scene/node_registry.h"
#include "scene/scene_manager.h"
#include "support/captured_frame.h"
#include "support/message_boxes.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace {

TEST(Loader, TipTableHoldsTheFifteenTipsWithTheirCurlyQuoteBytes) {
    EXPECT_STREQ(TipAt(0).lines[0], "If you get stuck off the road, use the \x91R\x92 key to");
    const std::string first = TipAt(0).lines[0];
    const size_t r = first.find('R');
    ASSERT_NE(r, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(first[r - 1]), 0x91);
    EXPECT_EQ(static_cast<unsigned char>(first[r + 1]), 0x92);
    EXPECT_STREQ(TipAt(5).lines[0], "Pick up the \"Ghost Car\" bonus to be able to");
    EXPECT_STREQ(TipAt(14).lines[1], "have your name recorded in the Top Racers list");
    // Tips 4, 10 and 11 have one line.
    std::set<int> oneLine;
    for (int tip = 0; tip < kTipCount; ++tip) {
        ASSERT_NE(TipAt(tip).lines[0], nullptr);
        for (const char* line : TipAt(tip).lines) {
            if (line) {
                EXPECT_LE(std::strlen(line), 127u) << tip;
            }
        }
        if (!TipAt(tip).lines[1]) oneLine.insert(tip + 1);
    }
    EXPECT_EQ(oneLine, (std::set<int>{4, 10, 11}));
}

TEST(Loader, ShuffledTipOrderIsAPermutationThatVariesWithTheSeed) {
    std::set<int> firstTips;
    std::set<std::vector<int>> orders;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::srand(seed);
        int order[kTipCount];
        ShuffleTips(order);
        EXPECT_EQ(std::set<int>(order, order + kTipCount).size(), size_t(kTipCount)) << seed;
        EXPECT_EQ(*std::min_element(order, order + kTipCount), 0);
        EXPECT_EQ(*std::max_element(order, order + kTipCount), kTipCount - 1);
        firstTips.insert(order[0]);
        orders.insert(std::vector<int>(order, order + kTipCount));
    }
    EXPECT_GE(firstTips.size(), 10u);
    EXPECT_EQ(orders.size(), 60u);
}

TEST(Loader, SixteenLoadsShowEveryTipOnceThenTheFirstAgain) {
    RegisterNodeTypes();
    ScopedGameDir dir;
    dir.WriteFile("Data/Scenes/one.txt",
                  "1 A Begin End B Begin End C Begin Fade Fade Begin 0 0 0 30 End End\n");
    std::srand(7);
    auto* loader = new TNode_Loader;
    loader->Init();
    EXPECT_FLOAT_EQ(loader->progress, 0.5f);
    // Loads without a device: the tips step, nothing is drawn.
    TNode* previous = gSceneManager.loader;
    IDirect3DDevice8* previousDevice = gSceneManager.device;
    gSceneManager.loader = loader;
    gSceneManager.device = nullptr;
    std::vector<int> shown;
    for (int load = 0; load < 16; ++load) {
        ASSERT_EQ(gSceneManager.LoadScene("Data/Scenes/one.txt"), 0);
        shown.push_back(loader->CurrentTip());
        // One record of one: the bar ends full.
        EXPECT_FLOAT_EQ(loader->progress, 1.0f);
        gSceneManager.Clear();
    }
    // A scene that is not there still starts a load and takes a tip.
    EXPECT_NE(gSceneManager.LoadScene("Data/Scenes/missing.txt"), 0);
    EXPECT_FLOAT_EQ(loader->progress, 0.0f);
    gSceneManager.loader = previous;
    gSceneManager.device = previousDevice;
    loader->Release();
    delete loader;

    EXPECT_EQ(std::set<int>(shown.begin(), shown.begin() + 15).size(), size_t(kTipCount));
    EXPECT_EQ(shown[15], shown[0]);
}

// Draws three loading frames at progress 0, one half and 1 straight from the
// loader, as LoadScene asks for them, and keeps each presented frame.
class LoadingApp : public TestApp {
public:
    CapturedFrame frames[3];
    int tips[3] = {};
    int shownBefore = -1, shownAfter = -1, strayFrames = -1;

    void InitGame() override {
        SetUpSceneAlone();
        IDirect3DDevice8* device = gVideoSystem.device;
        auto* loader = static_cast<TNode_Loader*>(gSceneManager.loader);
        const float progress[3] = {0.0f, 0.5f, 1.0f};
        shownBefore = loader->FramesShown();
        for (int i = 0; i < 3; ++i) {
            loader->Start();
            loader->Update(0.0f);
            loader->Update(progress[i]);
            loader->Render(device);
            tips[i] = loader->CurrentTip();
            frames[i].Grab(device);
        }
        // Later records of the same load come no faster than the screen can take them.
        SetManualClock(true);
        loader->Update(0.0f);
        loader->Render(device);
        AdvanceClock(39);
        loader->Update(0.6f);
        loader->Render(device);
        AdvanceClock(1);
        loader->Update(0.7f);
        loader->Render(device);
        SetManualClock(false);
        shownAfter = loader->FramesShown();
        // A loader a scene file names is not the SceneManager's: it draws nothing.
        TNode_Loader stray;
        stray.Init();
        stray.Update(0.0f);
        stray.Render(device);
        strayFrames = stray.FramesShown();
        stray.Release();
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
    }
    void Update(float) override {}
    void Render() override {}
};

bool White(const Rgb& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

// White pixels in a band of rows from x = 0.23 to the right edge.
int WhiteInBand(const CapturedFrame& frame, float y0, float y1) {
    int count = 0;
    for (UINT y = UINT(y0 * float(frame.height)); y < UINT(y1 * float(frame.height)); ++y) {
        for (UINT x = UINT(0.23f * float(frame.width)); x < frame.width; ++x) {
            count += White(frame.Pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

TEST(LoaderRender, FramesShowTheBarFillingUnderTheScreenAndTheTip) {
    ScopedGameDir dir;
    hud_fixtures::WriteWindowAndFont(dir);
    hud_fixtures::WriteLoadingPictures(dir);
    MessageBoxCapture boxes;

    LoadingApp app;
    EXPECT_EQ(app.RunWith(RunOptions{}), 0);
    boxes.ExpectNone();
    EXPECT_EQ(app.shownAfter - app.shownBefore, 5);
    EXPECT_EQ(app.strayFrames, 0);
    for (const CapturedFrame& frame : app.frames) {
        ASSERT_EQ(frame.width, 800u);
        ASSERT_EQ(frame.height, 600u);
    }

    const float barY = 0.63f + 0.5f / 30.0f;
    const auto isRed = [](Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; };
    const auto isGreen = [](Rgb c) { return c.g > 200 && c.r < 60 && c.b < 60; };
    const auto isBlack = [](Rgb c) { return c.r < 10 && c.g < 10 && c.b < 10; };
    const auto isBlue = [](Rgb c) { return c.b > 200 && c.r < 30 && c.g < 30; };
    const struct {
        float x;
        const char* expected[3];  // at progress 0, 0.5 and 1
    } probes[] = {
        {0.20f, {"strip", "fill", "fill"}},
        {0.45f, {"strip", "fill", "fill"}},
        {0.55f, {"strip", "strip", "fill"}},
        {0.78f, {"strip", "strip", "fill"}},
        // The fill reaches 0.025 beyond the empty strip.
        {0.80f, {"clear", "clear", "fill"}},
        {0.82f, {"screen", "screen", "screen"}},
    };
    for (const auto& probe : probes) {
        for (int i = 0; i < 3; ++i) {
            const Rgb c = app.frames[i].At(probe.x, barY);
            const std::string want = probe.expected[i];
            const bool ok = want == "fill"    ? isRed(c)
                            : want == "strip" ? isGreen(c)
                            : want == "clear" ? isBlack(c)
                                              : isBlue(c);
            EXPECT_TRUE(ok) << "x " << probe.x << " frame " << i << " wants " << want << ", got "
                            << c.r << " " << c.g << " " << c.b;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const CapturedFrame& frame = app.frames[i];
        EXPECT_TRUE(isBlue(frame.At(0.5f, 0.4f)));
        EXPECT_TRUE(isBlue(frame.At(0.1f, 0.09f)));  // left of the tip
        // The first line fills its 0.045-high band; a second line only when the tip has one.
        const int band = int(0.045f * 600) * int(0.77f * 800);
        EXPECT_GT(WhiteInBand(frame, 0.067f, 0.108f), band * 8 / 10) << i;
        const int second = WhiteInBand(frame, 0.127f, 0.168f);
        if (TipAt(app.tips[i]).lines[1]) {
            EXPECT_GT(second, band / 10) << i;
        } else {
            EXPECT_EQ(second, 0) << i;
        }
        EXPECT_EQ(WhiteInBand(frame, 0.2f, 0.6f), 0) << i;
    }
    EXPECT_NE(app.tips[0], app.tips[1]);
}

}  // namespace

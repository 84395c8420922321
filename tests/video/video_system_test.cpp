/*
 * Checks the video system against a scripted Direct3D: adapter and mode enumeration, default
 * settings and settings read from video.ini, the gamma ramp set from brightness, and how device
 * creation and reset fall back. Each test builds a script of adapters and failures. Enumerate
 * installs that script, opens Log.txt in the temporary game folder and enumerates with a new
 * VideoSystem. The scripted layer records create and reset parameters, flags, gamma and releases,
 * which the tests read back through Record(); Script() lets a test change the failure counts
 * partway through.
 */
#include "video/video_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log_file.h"
#include "platform/system.h"
#include "support/scripted_direct3d.h"
#include "support/temp_dir.h"

namespace {

class VideoSystemTest : public ::testing::Test {
protected:
    void SetUp() override { SetDialogsEnabled(false); }
    void TearDown() override {
        if (video_) video_->Shutdown();
    }

    // Enumerates a scripted machine with a log in the test folder.
    bool Enumerate(ScriptedScript script) {
        // The old system is shut down and destroyed before scripted_ is replaced, so nothing it
        // holds outlives the script it came from. A new VideoSystem is built so that no setting
        // carries over from an earlier call.
        if (video_) video_->Shutdown();
        video_.reset();
        scripted_.reset();
        scripted_ = std::make_unique<ScopedScriptedDirect3D>(std::move(script));
        log_.Open("Log.txt");
        video_ = std::make_unique<VideoSystem>();
        video_->log = &log_;
        return video_->EnumerateAdapters();
    }

    // Lists adapter 0's kept modes as width x height x bits, such as "800x600x16", in the order
    // the system stores them.
    std::vector<std::string> Modes() const {
        std::vector<std::string> out;
        const AdapterInfo& adapter = video_->adapters[0];
        for (int i = 0; i < adapter.modeCount; ++i) {
            const ModeInfo& mode = adapter.modes[i];
            out.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
                          std::to_string(BitCountOf(mode.format)));
        }
        return out;
    }

    // Declared first so it is destroyed last, after the log, the script and the video system.
    ScopedGameDir dir_;
    LogFile log_;
    std::unique_ptr<ScopedScriptedDirect3D> scripted_;
    std::unique_ptr<VideoSystem> video_;
};

ScriptedScript OneAdapter(ScriptedAdapter adapter) {
    ScriptedScript script;
    script.adapters.push_back(std::move(adapter));
    return script;
}

TEST_F(VideoSystemTest, KeepsOnlyTheKnownResolutionsSortedWithSixteenBitFirst) {
    ScriptedAdapter adapter;
    adapter.modes = {
        Mode(1600, 1200, D3DFMT_X8R8G8B8), Mode(1280, 1024, D3DFMT_X8R8G8B8),
        Mode(1152, 864, D3DFMT_X8R8G8B8),  Mode(1280, 960, D3DFMT_X8R8G8B8),
        Mode(800, 600, D3DFMT_X8R8G8B8),   Mode(800, 600, D3DFMT_X8R8G8B8, 75),
        Mode(800, 600, D3DFMT_R5G6B5),     Mode(1280, 768, D3DFMT_R5G6B5),
        Mode(320, 240, D3DFMT_R5G6B5),     Mode(640, 400, D3DFMT_R5G6B5),
        Mode(640, 480, D3DFMT_X8R8G8B8),   Mode(1024, 768, D3DFMT_X1R5G5B5),
    };
    // Dropped: 1280x1024, 1152x864, 1280x960, 320x240, 640x400 and the X1R5G5B5 mode. The 75 Hz
    // 800x600x32 entry merges with the other one. What remains is sorted by width, with 16 bits
    // before 32 at the same size.
    ASSERT_TRUE(Enumerate(OneAdapter(adapter)));
    // X1R5G5B5 is not a usable format of this adapter, so 1024 x 768 drops out.
    EXPECT_EQ(Modes(), (std::vector<std::string>{"640x480x32", "800x600x16", "800x600x32",
                                                 "1280x768x16", "1600x1200x32"}));
    // The default after enumeration matches the first kept mode here: 640x480 at 32 bits, full
    // screen, brightness 100.
    EXPECT_EQ(video_->settings.width, 640);
    EXPECT_EQ(video_->settings.bitCount, 32);
    EXPECT_EQ(video_->settings.windowed, 0);
    EXPECT_EQ(video_->brightness, 100);
}

TEST_F(VideoSystemTest, SkipsAnAdapterWithoutUsableModes) {
    ScriptedScript script;
    ScriptedAdapter big;
    big.description = "Only big modes";
    big.modes = {Mode(1280, 1024, D3DFMT_X8R8G8B8), Mode(1152, 864, D3DFMT_X8R8G8B8)};
    ScriptedAdapter good = StandardAdapter();
    good.description = "Second adapter";
    script.adapters = {big, good};
    // Neither of the first adapter's modes is kept, so that adapter is dropped and the second one
    // becomes adapters[0].
    ASSERT_TRUE(Enumerate(script));
    EXPECT_EQ(video_->adapterCount, 1);
    EXPECT_STREQ(video_->adapters[0].identifier.Description, "Second adapter");
}

TEST_F(VideoSystemTest, NoUsableAdapterLogsAndReportsTheError) {
    ScriptedAdapter big;
    big.modes = {Mode(1280, 1024, D3DFMT_X8R8G8B8)};
    EXPECT_FALSE(Enumerate(OneAdapter(big)));
    // With no usable adapter, the Direct3D object is expected to be released and the pointer left
    // null. The log must hold the three failure lines in exactly this order.
    EXPECT_EQ(video_->direct3d, nullptr);
    EXPECT_TRUE(scripted_->Record().direct3dReleased);
    log_.Close();
    const std::string log = dir_.ReadFile("Log.txt");
    EXPECT_NE(log.find("\xD1reate D3D complete\nCant Enumerate Device List\n"
                       "Could not find any compatible Direct3D\ndevices.\n"),
              std::string::npos)
        << log;
}

TEST_F(VideoSystemTest, ChoosesTheDeepestDepthFormatAsDefault) {
    // Each case expects the deepest depth format the adapter lists; with none listed, the default
    // is still D16.
    struct Case {
        std::set<DWORD> depths;
        D3DFORMAT expected;
    } cases[] = {
        {{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}, D3DFMT_D32},
        {{D3DFMT_D16, D3DFMT_D24X8}, D3DFMT_D24X8},
        {{D3DFMT_D16}, D3DFMT_D16},
        {{}, D3DFMT_D16},
    };
    for (const Case& c : cases) {
        ScriptedAdapter adapter = StandardAdapter();
        adapter.depthFormats = c.depths;
        ASSERT_TRUE(Enumerate(OneAdapter(adapter)));
        EXPECT_EQ(video_->settings.depthFormat, c.expected);
    }
}

// One row of the ini table: the file's text and the settings expected after ReadSettings. windowed
// is the inverse of the file's FullScreen value.
struct IniCase {
    const char* name;
    const char* ini;
    int windowed, width, height, bitCount;
    D3DFORMAT depth;
    int multiSample, brightness;
};

TEST_F(VideoSystemTest, AcceptsOnlyWhatTheAdapterCanDo) {
    // In the first case every value is one the adapter offers, so all are kept, and FullScreen=0
    // gives windowed 1. The key read for the height is Heigth, so the third case's Height=600 is
    // not read. Its 800-wide size is then dropped and the mode falls back to 640x480x16. Depth 16
    // and brightness 90, valid on their own, are still kept.
    const IniCase cases[] = {
        {"all accepted",
         "FullScreen=0 Width=800 Heigth=600 BitCount=16 ZBuffer_Depth=16 MultiSampleType=4 "
         "Brightness=110",
         1, 800, 600, 16, D3DFMT_D16, 4, 110},
        {"32-bit of the pair", "FullScreen=1\nWidth=800\nHeigth=600\nBitCount=32\n", 0, 800, 600,
         32, D3DFMT_D24X8, 0, 100},
        {"misspelt height key",
         "FullScreen=1 Width=800 Height=600 BitCount=32 ZBuffer_Depth=16 MultiSampleType=0 "
         "Brightness=90",
         0, 640, 480, 16, D3DFMT_D16, 0, 90},
        {"unknown full-screen value keeps windowed", "FullScreen=7", 0, 640, 480, 16, D3DFMT_D24X8,
         0, 100},
        {"unparsable full screen means full screen", "Fullscreen=0", 0, 640, 480, 16, D3DFMT_D24X8,
         0, 100},
        {"depth without support", "FullScreen=0 Width=1 Heigth=1 BitCount=1 ZBuffer_Depth=32", 1,
         640, 480, 16, D3DFMT_D24X8, 0, 100},
        {"unsupported multisample", "FullScreen=0 W H B Z MultiSampleType=5", 1, 640, 480, 16,
         D3DFMT_D24X8, 0, 100},
        {"over-long token",
         "FullScreen=0000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000",
         0, 640, 480, 16, D3DFMT_D24X8, 0, 100},
        {"empty file", "", 0, 640, 480, 16, D3DFMT_D24X8, 0, 100},
    };
    // Values the adapter cannot do fall back one at a time: ZBuffer_Depth=32 against {D16, D24X8}
    // gives D24X8, and MultiSampleType=5 against {0, 2, 4} gives 0. A size such as 1x1 sends the
    // mode back to 640x480x16. Anything but a readable FullScreen=0 leaves windowed at 0: the
    // value 7, a key spelt Fullscreen, or an over-long token.
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAdapter adapter = StandardAdapter();
        adapter.multiSampleTypes = {0, 2, 4};
        adapter.depthFormats = {D3DFMT_D16, D3DFMT_D24X8};
        // Each case enumerates afresh, so nothing read in an earlier case carries into the next.
        ASSERT_TRUE(Enumerate(OneAdapter(adapter)));
        // The ini is written after enumeration, because ReadSettings checks its values against the
        // enumerated lists.
        dir_.WriteFile("video.ini", c.ini);
        video_->ReadSettings();
        EXPECT_EQ(video_->settings.windowed, c.windowed);
        EXPECT_EQ(video_->settings.width, c.width);
        EXPECT_EQ(video_->settings.height, c.height);
        EXPECT_EQ(video_->settings.bitCount, c.bitCount);
        EXPECT_EQ(video_->settings.depthFormat, c.depth);
        // multiSample holds a D3DMULTISAMPLE_TYPE and is cast for the int comparison.
        EXPECT_EQ(static_cast<int>(video_->settings.multiSample), c.multiSample);
        EXPECT_EQ(video_->brightness, c.brightness);
    }
}

TEST_F(VideoSystemTest, FirstStartWritesTheDefaults) {
    ScriptedAdapter adapter = StandardAdapter();
    adapter.depthFormats = {D3DFMT_D16};
    ASSERT_TRUE(Enumerate(OneAdapter(adapter)));
    // With no video.ini present, ReadSettings is expected to write one holding 800x600x32 full
    // screen. Its depth is D16, the only format listed.
    video_->ReadSettings();
    // 24-bit depth is not available here, so the enumerated D16 is what gets written.
    EXPECT_EQ(dir_.ReadFile("video.ini"),
              "FullScreen=1\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=16\n"
              "MultiSampleType=0\nBrightness=100\n");
    video_->settings.windowed = 1;
    video_->brightness = 95;
    video_->WriteSettings();
    // Enumerate builds a new VideoSystem, so the windowed flag and the brightness of 95 can only
    // come back from the file that WriteSettings saved.
    ASSERT_TRUE(Enumerate(OneAdapter(adapter)));
    video_->ReadSettings();
    EXPECT_EQ(video_->settings.windowed, 1);
    EXPECT_EQ(video_->brightness, 95);
    EXPECT_EQ(video_->settings.width, 800);
}

TEST_F(VideoSystemTest, BrightnessRampsFollowTheSetting) {
    ASSERT_TRUE(Enumerate(OneAdapter(StandardAdapter())));
    ASSERT_EQ(video_->CreateDevice(nullptr), 0);
    // The recorded ramp is held by reference, so each ApplyBrightness shows up in it; scripted_ is
    // not replaced in this test, so the reference stays valid.
    const D3DGAMMARAMP& ramp = scripted_->Record().gamma;
    // At 100 the ramp is i * 256, so entry 255 is 65280 and entry 128 is 32768. At 110 it ends at
    // 65355 and falls 241 per entry, so entry 0 is 65355 - 241 * 255 = 3900. At 90 it rises 236
    // per entry from 0, ending at 236 * 255 = 60180.
    struct Case {
        int brightness;
        WORD first, last, at128;
    } cases[] = {
        {100, 0, 65280, 32768},
        {110, 3900, 65355, 65355 - 241 * 127},
        {90, 0, 60180, 236 * 128},
    };
    for (const Case& c : cases) {
        video_->brightness = c.brightness;
        video_->ApplyBrightness();
        EXPECT_EQ(ramp.red[0], c.first) << c.brightness;
        EXPECT_EQ(ramp.green[255], c.last) << c.brightness;
        EXPECT_EQ(ramp.blue[128], c.at128) << c.brightness;
    }
    // Shutdown is expected to put the 100 ramp back (red[255] is 255 * 256 again) and release the
    // device.
    video_->Shutdown();
    EXPECT_EQ(ramp.red[255], 65280);
    EXPECT_TRUE(scripted_->Record().deviceReleased);
}

TEST_F(VideoSystemTest, WindowedDeviceUsesTheDesktopFormatWithoutTwentyFourBit) {
    ScriptedScript script = OneAdapter(StandardAdapter());
    // On a 24-bit desktop, the windowed back buffer is expected to be R5G6B5, with a discarded
    // swap, a D24S8 depth buffer and hardware vertex processing.
    script.desktop.Format = D3DFMT_R8G8B8;
    ASSERT_TRUE(Enumerate(script));
    video_->settings.windowed = 1;
    ASSERT_EQ(video_->CreateDevice(nullptr), 0);
    const D3DPRESENT_PARAMETERS& params = scripted_->Record().createParams.back();
    EXPECT_EQ(params.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(params.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(params.Windowed);
    EXPECT_EQ(params.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(scripted_->Record().createFlags.back(), D3DCREATE_HARDWARE_VERTEXPROCESSING);
}

TEST_F(VideoSystemTest, AWindowedDeviceTakesTheChosenModesSize) {
    ASSERT_TRUE(Enumerate(OneAdapter(StandardAdapter())));
    video_->settings.windowed = 1;
    video_->settings.width = 1024;
    video_->settings.height = 768;
    ASSERT_EQ(video_->CreateDevice(nullptr), 0);
    const D3DPRESENT_PARAMETERS& params = scripted_->Record().createParams.back();
    EXPECT_TRUE(params.Windowed);
    EXPECT_EQ(params.BackBufferWidth, 1024u);
    EXPECT_EQ(params.BackBufferHeight, 768u);
}

TEST_F(VideoSystemTest, DepthMismatchFallsBackToSixteenBitsThenD16) {
    struct Case {
        std::set<DWORD> d24s8Formats;
        D3DFORMAT backBuffer, depth;
    } cases[] = {
        {{D3DFMT_X8R8G8B8}, D3DFMT_X8R8G8B8, D3DFMT_D24S8},
        {{D3DFMT_R5G6B5}, D3DFMT_R5G6B5, D3DFMT_D24S8},
        {{}, D3DFMT_R5G6B5, D3DFMT_D16},
    };
    // Full screen at X8R8G8B8: when D24S8 pairs with that format, both are kept. When D24S8 pairs
    // only with R5G6B5, the back buffer drops to 16 bits. When it pairs with neither, the back
    // buffer is R5G6B5 and the depth is D16. Each case keeps COPY_VSYNC and the 1024 width.
    for (const Case& c : cases) {
        ScriptedAdapter adapter = StandardAdapter();
        adapter.d24s8Formats = c.d24s8Formats;
        ASSERT_TRUE(Enumerate(OneAdapter(adapter)));
        video_->settings.format = D3DFMT_X8R8G8B8;
        video_->settings.width = 1024;
        video_->settings.height = 768;
        ASSERT_EQ(video_->CreateDevice(nullptr), 0);
        const D3DPRESENT_PARAMETERS& params = scripted_->Record().createParams.back();
        EXPECT_EQ(params.BackBufferFormat, c.backBuffer);
        EXPECT_EQ(params.AutoDepthStencilFormat, c.depth);
        EXPECT_EQ(params.SwapEffect, D3DSWAPEFFECT_COPY_VSYNC);
        EXPECT_EQ(params.BackBufferWidth, 1024u);
        video_->Shutdown();
    }
}

TEST_F(VideoSystemTest, DeviceCreationFallsBackToSafeModeThenGivesUp) {
    ScriptedScript script = OneAdapter(StandardAdapter());
    script.adapters[0].multiSampleTypes = {0, 4};
    // One scripted failure: the first attempt, with 4x multisampling, fails. The second is the
    // safe mode: 640x480, R5G6B5, D16, no multisampling and software vertex processing.
    script.createFailures = 1;
    ASSERT_TRUE(Enumerate(script));
    video_->settings.multiSample = static_cast<D3DMULTISAMPLE_TYPE>(4);
    ASSERT_EQ(video_->CreateDevice(nullptr), 0);
    const ScriptedRecord& record = scripted_->Record();
    ASSERT_EQ(record.createParams.size(), 2u);
    EXPECT_EQ(record.createParams[0].MultiSampleType, 4u);
    const D3DPRESENT_PARAMETERS& safe = record.createParams[1];
    EXPECT_EQ(safe.BackBufferWidth, 640u);
    EXPECT_EQ(safe.BackBufferHeight, 480u);
    EXPECT_EQ(safe.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(safe.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(safe.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(record.createFlags[1], D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    // The device is released and cleared by hand, so the next CreateDevice starts without one.
    video_->device->Release();
    video_->device = nullptr;

    // Two failures make both the normal and the safe-mode attempt fail, so CreateDevice returns 2
    // and leaves no device.
    scripted_->Script().createFailures = 2;
    EXPECT_EQ(video_->CreateDevice(nullptr), 2);
    EXPECT_EQ(video_->device, nullptr);
    log_.Close();
    const std::string log = dir_.ReadFile("Log.txt");
    const std::string safeLine = "Cant create HAL D3D_Device, try use safe mode.\n";
    // The search starts past the first run's safe-mode line, so it can only match the second run's
    // safe-mode line followed by the give-up line.
    const size_t first = log.find(safeLine);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(safeLine + "Cant create any HAL D3D_Device!\n", first + 1),
              std::string::npos)
        << log;
}

TEST_F(VideoSystemTest, ResetFallsBackToSafeMode) {
    ScriptedScript script = OneAdapter(StandardAdapter());
    // The same fallback on reset: one failure leaves the second reset at the 640 safe-mode width
    // and returns 0; two failures return 2.
    script.resetFailures = 1;
    ASSERT_TRUE(Enumerate(script));
    ASSERT_EQ(video_->CreateDevice(nullptr), 0);
    EXPECT_EQ(video_->ResetDevice(nullptr), 0);
    ASSERT_EQ(scripted_->Record().resetParams.size(), 2u);
    EXPECT_EQ(scripted_->Record().resetParams[1].BackBufferWidth, 640u);
    scripted_->Script().resetFailures = 2;
    EXPECT_EQ(video_->ResetDevice(nullptr), 2);
    video_->Shutdown();
}

TEST_F(VideoSystemTest, NextAndPreviousModeWrapAround) {
    ASSERT_TRUE(Enumerate(OneAdapter(StandardAdapter())));
    // 640x480x16, 640x480x32, 800x600x16, 800x600x32, 1024x768x16, 1024x768x32
    VideoSettings copy = video_->settings;
    copy.width = 1024;
    copy.height = 768;
    copy.bitCount = 32;
    // From the last mode, 1024x768x32, NextMode wraps to the first, 640x480x16, and sets its
    // format. PreviousMode then wraps back to 1024x768x32 and next steps to 1024x768x16.
    video_->NextMode(&copy);
    EXPECT_EQ(copy.width, 640);
    EXPECT_EQ(copy.bitCount, 16);
    EXPECT_EQ(copy.format, D3DFMT_R5G6B5);
    video_->PreviousMode(&copy);
    EXPECT_EQ(copy.width, 1024);
    EXPECT_EQ(copy.bitCount, 32);
    video_->PreviousMode(&copy);
    EXPECT_EQ(copy.width, 1024);
    EXPECT_EQ(copy.bitCount, 16);

    // A size that matches no mode sends NextMode to the first mode and PreviousMode to the last.
    copy.width = 999;  // matches nothing
    video_->NextMode(&copy);
    EXPECT_EQ(copy.width, 640);
    copy.width = 999;
    video_->PreviousMode(&copy);
    EXPECT_EQ(copy.width, 1024);
    EXPECT_EQ(copy.bitCount, 32);
}

}  // namespace

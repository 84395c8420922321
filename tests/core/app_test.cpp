/*
 * Tests the app's startup helpers: mapping free texture memory to a detail level, spotting weak
 * adapters by description, reading game.ini into the sound, music and detail globals with
 * clamping, the render state a scripted Direct3D device is left in, log file output, and
 * command-line options. The settings and render tests share global state. The settings test resets
 * the volume and detail globals before each case so unread values show up as the defaults. The
 * render test must enumerate adapters and create a device before SetupRenderStates, and shuts the
 * video system down at the end.
 */
#include "core/app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame_globals.h"
#include "core/log_file.h"
#include "core/run_options.h"
#include "support/message_boxes.h"
#include "support/scripted_direct3d.h"
#include "support/temp_dir.h"
#include "video/video_system.h"

namespace {

// The table steps at 8, 16, 32, 64, 128 and 256 MB, and no amount maps to level 4. Megabytes
// become bytes by truncation: 7.99 MB gives 8378122 bytes, just under the 8388608 that reaches
// level 1.
TEST(DetectDetailLevel, FollowsFreeTextureMemory) {
    const struct {
        double megabytes;
        int level;
    } cases[] = {{0, 0},  {7.99, 0}, {8, 1},   {15, 1},  {16, 2},  {31.9, 2}, {32, 3},  {63, 3},
                 {64, 5}, {127, 5},  {128, 6}, {255, 6}, {256, 7}, {300, 7},  {4095, 7}};
    for (const auto& c : cases) {
        const UINT bytes = static_cast<UINT>(c.megabytes * 1024 * 1024);
        EXPECT_EQ(DetailLevelForTextureMemory(bytes), c.level) << c.megabytes << " MB";
    }
}

// Matching is case sensitive. "geforce2 mx" is not weak, and plain "GeForce4" is not weak while
// "GeForce4 440 Go" is.
TEST(IsWeakAdapter, MatchesTheTwoLowEndChips) {
    const struct {
        const char* description;
        bool weak;
    } cases[] = {
        {"NVIDIA GeForce2 MX/MX 400", true},
        {"GeForce2", true},
        {"GeForce4 440 Go", true},
        {"GeForce4 Ti 4200", false},
        {"GeForce4", false},
        {"geforce2 mx", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWeakAdapterDescription(c.description), c.weak) << c.description;
    }
}

TEST(GameIni, ReadsWhatItCanAndKeepsValuesInRange) {
    ScopedGameDir dir;
    const struct {
        const char* text;
        int sound, music, detail;
    } cases[] = {
        {"100\n100\n5\n", 100, 100, 5},
        {"10 20 3", 10, 20, 3},
        {"55\nloud\n9\n", 55, 1, 2},  // reading stops at the bad token
        {"", 1, 1, 2},
        {"250 -4 99", 100, 0, 7},
    };
    for (const auto& c : cases) {
        SoundVolume = 1;
        MusicVolume = 1;
        DetailLevel = 2;
        dir.WriteFile("game.ini", c.text);
        FILE* in = std::fopen("game.ini", "r");
        ASSERT_NE(in, nullptr);
        C_App app;
        app.LoadSettings(in);
        std::fclose(in);
        EXPECT_EQ(SoundVolume, c.sound) << c.text;
        EXPECT_EQ(MusicVolume, c.music) << c.text;
        EXPECT_EQ(DetailLevel, c.detail) << c.text;
    }
}

TEST(SetupRenderStates, PutsTheDeviceInTheRestingState) {
    ScopedGameDir dir;
    ScriptedScript script;
    script.adapters.push_back(StandardAdapter());
    ScopedScriptedDirect3D scripted(script);
    SetDialogsEnabled(false);
    ASSERT_TRUE(gVideoSystem.EnumerateAdapters());
    // A device must exist before SetupRenderStates, so adapters are enumerated and the device
    // created first; 0 means success.
    ASSERT_EQ(gVideoSystem.CreateDevice(nullptr), 0);
    C_App app;
    app.SetupRenderStates();
    const ScriptedRecord& r = scripted.Record();

    EXPECT_EQ(r.renderStates[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
    EXPECT_EQ(r.renderStates[D3DRS_DESTBLEND], D3DBLEND_ONE);
    EXPECT_EQ(r.renderStates[D3DRS_ALPHAREF], 48u);
    EXPECT_EQ(r.renderStates[D3DRS_ALPHAFUNC], D3DCMP_GREATEREQUAL);
    EXPECT_EQ(r.renderStates[D3DRS_FOGCOLOR], 0xFFA0A0A0u);
    float fogEnd;
    // Fog end is stored as a float's bits in a DWORD render state, so it is copied out bit for bit
    // instead of converted.
    std::memcpy(&fogEnd, &r.renderStates[D3DRS_FOGEND], sizeof fogEnd);
    EXPECT_FLOAT_EQ(fogEnd, 2200.0f);
    EXPECT_EQ(r.renderStates[D3DRS_ZENABLE], 0u);
    EXPECT_EQ(r.renderStates[D3DRS_LIGHTING], 0u);
    EXPECT_EQ(r.renderStates[D3DRS_NORMALIZENORMALS], 1u);
    EXPECT_EQ(r.stageStates[0][D3DTSS_COLOROP], D3DTOP_MODULATE);
    EXPECT_EQ(r.stageStates[0][D3DTSS_ALPHAARG2], D3DTA_DIFFUSE);
    EXPECT_EQ(r.stageStates[1][D3DTSS_COLORARG2], D3DTA_CURRENT);
    EXPECT_EQ(r.stageStates[1][D3DTSS_ALPHAOP], D3DTOP_DISABLE);
    EXPECT_EQ(r.stageStates[1][D3DTSS_MIPFILTER], D3DTEXF_LINEAR);
    EXPECT_EQ(r.stageStates[3][D3DTSS_MAGFILTER], D3DTEXF_LINEAR);
    EXPECT_EQ(r.stageStates[1][D3DTSS_ADDRESSV], D3DTADDRESS_WRAP);

    EXPECT_FLOAT_EQ(r.material.Ambient.g, 0.65f);
    EXPECT_FLOAT_EQ(r.material.Power, 75.0f);
    EXPECT_EQ(r.light0.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(r.light0.Direction.y, -0.75f);
    EXPECT_TRUE(r.light0Enabled);
    EXPECT_FLOAT_EQ(r.world._11, 1.0f);

    // 54 by 44 degrees, near 0.05, far 300, whatever the aspect.
    EXPECT_NEAR(r.projection._11, 1.0f / std::tan(0.47123888f), 1e-5);
    EXPECT_NEAR(r.projection._22, 1.0f / std::tan(0.38397245f), 1e-5);
    EXPECT_NEAR(r.projection._33, 300.0f / 299.95f, 1e-5);
    EXPECT_FLOAT_EQ(r.projection._34, 1.0f);
    EXPECT_NEAR(r.projection._43, -0.05f * 300.0f / 299.95f, 1e-6);
    EXPECT_FLOAT_EQ(r.projection._44, 0.0f);
    // The video system is global, so the device is shut down here instead of being left to later
    // tests.
    gVideoSystem.Shutdown();
}

TEST(LogFile, WritesTheRunLinesAndIgnoresWritesWhenClosed) {
    ScopedGameDir dir;
    LogFile log;
    log.Write("before open");
    ASSERT_TRUE(log.Open("Log.txt"));
    log.Write("line one");
    log.Close();
    log.Close();
    log.Write("after close");
    // Writes before Open and after Close are dropped, and the second Close adds no second footer.
    // Each line, header and footer included, is followed by a blank line.
    EXPECT_EQ(dir.ReadFile("Log.txt"), "Log started\n\nline one\n\nLog finished\n");
}

TEST(LogFile, UnwritableFileWarnsOnceAndRunsWithoutALog) {
    ScopedGameDir dir;
    MessageBoxCapture boxes;
    // A folder where the file should be cannot be opened for writing, even by root.
    dir.WriteFile("Log.txt/keep", "");
    LogFile log;
    // Open fails, and the later Write and Close add no further message boxes.
    EXPECT_FALSE(log.Open("Log.txt"));
    log.Write("nothing");
    log.Close();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Cant create log  file");
}

TEST(RunOptions, ParsesTheAutomationOptions) {
    const char* argv[] = {"dunmarrow",    "--no-dialogs", "--frames",   "60",
                          "--fixed-dt",   "16",           "--seed",     "7",
                          "--screenshot", "out.png",      "--game-dir", "/tmp/game"};
    RunOptions options;
    std::string error;
    // argc is passed by hand and must match the array length, here 12.
    ASSERT_TRUE(ParseRunOptions(12, argv, &options, &error)) << error;
    EXPECT_TRUE(options.noDialogs);
    EXPECT_EQ(options.frames, 60);
    EXPECT_EQ(options.fixedDtMs, 16);
    EXPECT_TRUE(options.hasSeed);
    EXPECT_EQ(options.seed, 7u);
    EXPECT_EQ(options.screenshot, "out.png");
    EXPECT_EQ(options.gameDir, "/tmp/game");
    // Options not given keep their defaults: no race, 4 laps, 3 opponents and detail -1.
    EXPECT_TRUE(options.race.empty());
    EXPECT_EQ(options.laps, 4);
    EXPECT_EQ(options.opponents, 3);
    EXPECT_EQ(options.detail, -1);

    const char* race[] = {"dunmarrow",   "--race", "Wild West 1",  "--backward",  "--laps", "3",
                          "--opponents", "0",      "--difficulty", "2",           "--car",  "Mars",
                          "--detail",    "7",      "--autopilot",  "--no-render", "--bench"};
    RunOptions raced;
    ASSERT_TRUE(ParseRunOptions(17, race, &raced, &error)) << error;
    EXPECT_EQ(raced.race, "Wild West 1");
    EXPECT_TRUE(raced.backward);
    EXPECT_EQ(raced.laps, 3);
    EXPECT_EQ(raced.opponents, 0);
    EXPECT_EQ(raced.difficulty, 2);
    EXPECT_EQ(raced.car, "Mars");
    EXPECT_EQ(raced.detail, 7);
    EXPECT_TRUE(raced.autopilot);
    EXPECT_TRUE(raced.noRender);
    EXPECT_TRUE(raced.bench);

    // Each line fails for a missing value, zero, trailing characters, a fraction, an unknown
    // option or a value outside its range.
    const std::vector<std::vector<const char*>> bad = {
        {"dunmarrow", "--frames"},
        {"dunmarrow", "--frames", "0"},
        {"dunmarrow", "--frames", "12x"},
        {"dunmarrow", "--fixed-dt", "-1"},
        {"dunmarrow", "--fly"},
        {"dunmarrow", "--race"},
        {"dunmarrow", "--laps", "0"},
        {"dunmarrow", "--laps", "3.5"},
        {"dunmarrow", "--opponents", "4"},
        {"dunmarrow", "--difficulty", "3"},
        {"dunmarrow", "--detail", "8"},
        {"dunmarrow", "--detail", "-1"},
        {"dunmarrow", "--car"},
    };
    for (const auto& args : bad) {
        RunOptions ignored;
        EXPECT_FALSE(ParseRunOptions(static_cast<int>(args.size()), args.data(), &ignored, &error))
            << args.back();
        EXPECT_FALSE(error.empty());
    }
}

// Each option in turn, with the value it sets; together with the cases above
// every option the game knows is taken once.
TEST(RunOptions, SetsWhatEachRemainingOptionNames) {
    const char* argv[] = {"dunmarrow", "--validate-data", "--scene",    "Data/Scenes/a.scn",
                          "--camera",  "1,-2.5,3,90,-10", "--bench-gfx"};
    RunOptions options;
    std::string error;
    ASSERT_TRUE(ParseRunOptions(7, argv, &options, &error)) << error;
    EXPECT_TRUE(options.validateData);
    EXPECT_EQ(options.scene, "Data/Scenes/a.scn");
    ASSERT_TRUE(options.hasCamera);
    const float camera[5] = {1.0f, -2.5f, 3.0f, 90.0f, -10.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(options.camera[i], camera[i]) << i;
    // --bench-gfx sets bench as well as benchGfx.
    EXPECT_TRUE(options.bench);
    EXPECT_TRUE(options.benchGfx);
    EXPECT_FALSE(options.noDialogs || options.autopilot || options.backward);

    // A value is taken as it stands, even when it looks like an option.
    const char* odd[] = {"dunmarrow", "--game-dir", "--no-dialogs", "--seed", "4294967297"};
    RunOptions taken;
    ASSERT_TRUE(ParseRunOptions(5, odd, &taken, &error)) << error;
    EXPECT_EQ(taken.gameDir, "--no-dialogs");
    EXPECT_FALSE(taken.noDialogs);
    // 4294967297 is accepted as a seed; only hasSeed is checked here, not the value kept.
    EXPECT_TRUE(taken.hasSeed);
}

TEST(RunOptions, SaysWhatIsWrongWithABadLine) {
    const struct {
        std::vector<const char*> args;
        const char* message;
    } cases[] = {
        {{"--fly"}, "unknown option: --fly"},
        {{"--frames", "5", "-x"}, "unknown option: -x"},
        {{"--game-dir"}, "--game-dir needs a folder"},
        {{"--scene"}, "--scene needs a scene file"},
        {{"--camera"}, "--camera needs X,Y,Z,YAW,PITCH"},
        {{"--camera", "1,2,3"}, "--camera needs five numbers X,Y,Z,YAW,PITCH: 1,2,3"},
        {{"--camera", "1,2,3,4,5,6"}, "--camera needs five numbers X,Y,Z,YAW,PITCH: 1,2,3,4,5,6"},
        {{"--camera", "1,2,inf,4,5"}, "--camera needs five numbers X,Y,Z,YAW,PITCH: 1,2,inf,4,5"},
        {{"--race"}, "--race needs a track name"},
        {{"--car"}, "--car needs a car name"},
        {{"--screenshot"}, "--screenshot needs a file name"},
        {{"--laps"}, "--laps needs a number"},
        {{"--laps", "0"}, "--laps needs a number from 1 to 99: 0"},
        {{"--laps", "100"}, "--laps needs a number from 1 to 99: 100"},
        {{"--opponents", "4"}, "--opponents needs a number from 0 to 3: 4"},
        {{"--difficulty", "hard"}, "--difficulty needs a number from 0 to 2: hard"},
        {{"--detail", "-1"}, "--detail needs a number from 0 to 7: -1"},
        {{"--frames"}, "--frames needs a number"},
        {{"--frames", "0"}, "--frames: not a valid number: 0"},
        {{"--fixed-dt", "-1"}, "--fixed-dt: not a valid number: -1"},
        {{"--fixed-dt", ""}, "--fixed-dt: not a valid number: "},
        {{"--seed"}, "--seed needs a number"},
        {{"--seed", "7x"}, "--seed: not a valid number: 7x"},
        {{"--seed", "99999999999999999999"}, "--seed: not a valid number: 99999999999999999999"},
    };
    // The program name is put before each case's arguments, and the error text must match exactly.
    // "--laps 0" gets a range message, while "--frames 0" is reported as not a valid number.
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"dunmarrow"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunOptions ignored;
        std::string error;
        EXPECT_FALSE(ParseRunOptions(static_cast<int>(argv.size()), argv.data(), &ignored, &error))
            << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(RunOptions, HelpOrItsShortFormAsksForTheUsageWhateverElseIsGiven) {
    for (const char* flag : {"--help", "-h"}) {
        const char* argv[] = {"dunmarrow", "--frames", "5", flag, "--fly"};
        RunOptions options;
        std::string error;
        // Help anywhere on the line makes parsing succeed, even with an unknown option after it.
        EXPECT_TRUE(ParseRunOptions(5, argv, &options, &error)) << flag << ": " << error;
        EXPECT_TRUE(options.help) << flag;
    }
    RunOptions plain;
    std::string error;
    const char* none[] = {"dunmarrow"};
    ASSERT_TRUE(ParseRunOptions(1, none, &plain, &error));
    EXPECT_FALSE(plain.help);
    // The usage text must list the help option.
    EXPECT_NE(std::string(RunOptionsUsage()).find("[--help]"), std::string::npos);
}

}  // namespace

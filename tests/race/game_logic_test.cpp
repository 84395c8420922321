#include <gtest/gtest.h>

#include <string>

#include "input/key_bindings.h"
#include "race/game_logic.h"
#include "scene/scene_reader.h"

namespace {

bool LoadRecord(const std::string& text, TNode_GameLogic* node, std::string* problem) {
    SceneReader in(text.data(), text.size());
    node->Load(in);
    *problem = in.Problem();
    return !in.Failed();
}

}  // namespace

TEST(GameLogicRecord, ReadsWaypointsWithUseTrBeforeSpdLAndTheDustCells) {
    TNode_GameLogic node;
    std::string problem;
    ASSERT_TRUE(
        LoadRecord("3\n1 2 3 1 -1\n4 5 6 0 7.5\n-8 9 10 1 3\n2\n5 6\n7 8\n", &node, &problem))
        << problem;
    ASSERT_EQ(node.waypoints.size(), 3u);
    EXPECT_FLOAT_EQ(node.waypoints[1].x, 4.0f);
    EXPECT_EQ(node.waypoints[1].UseTr, 0);
    EXPECT_FLOAT_EQ(node.waypoints[1].Spd_L, 7.5f);
    EXPECT_FLOAT_EQ(node.waypoints[0].Spd_L, -1.0f);
    ASSERT_EQ(node.dustCells.size(), 4u);
    EXPECT_EQ(node.dustCells[2], 7);
    EXPECT_EQ(node.dustCells[3], 8);
}

TEST(GameLogicRecord, RefusesHostileRecordsWithAReason) {
    const char* const hostile[] = {
        "0\n0\n",                                  // no path at all
        "1\n0 0 0 1 -1\n0\n",                      // one waypoint: no grid, no line
        "-2\n",                                    // a negative count
        "65536\n",                                 // beyond the 16-bit count
        "2147483647\n",                            // a huge count with no data
        "2\n0 0 0 1 -1\n",                         // cut off inside the path
        "2\n0 0 0 1 -1\n5 0 5 1 -1\n",             // cut off before the dust count
        "2\n0 0 0 1 -1\nnan 0 5 1 -1\n0\n",        // not a number
        "2\n0 0 0 1 -1\n1e30 0 5 1 -1\n0\n",       // far beyond any terrain
        "2\n0 0 0 1 -1\n5 0 5 x -1\n0\n",          // UseTr not a whole number
        "2\n0 0 0 1 -1\n5 0 5 1 -1\n-1\n",         // a negative dust count
        "2\n0 0 0 1 -1\n5 0 5 1 -1\n999999999\n",  // more dust cells than any grid
        "2\n0 0 0 1 -1\n5 0 5 1 -1\n1\n-3 4\n",    // a dust cell off the grid
        "2\n0 0 0 1 -1\n5 0 5 1 -1\n2\n3 4\n",     // cut off inside the dust cells
    };
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        TNode_GameLogic node;
        std::string problem;
        EXPECT_FALSE(LoadRecord(text, &node, &problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_TRUE(node.waypoints.empty());
    }
}

TEST(GameLogicRecord, SavesWhatItReads) {
    TNode_GameLogic node;
    std::string problem;
    ASSERT_TRUE(LoadRecord("2\n1.5 2 3 1 -1\n4 5 6 0 7.5\n1\n5 6\n", &node, &problem));
    char buffer[512] = {};
    FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(out, nullptr);
    node.Save(out);
    std::fclose(out);
    TNode_GameLogic again;
    ASSERT_TRUE(LoadRecord(buffer, &again, &problem)) << buffer;
    ASSERT_EQ(again.waypoints.size(), 2u);
    EXPECT_FLOAT_EQ(again.waypoints[0].x, 1.5f);
    EXPECT_FLOAT_EQ(again.waypoints[1].Spd_L, 7.5f);
    EXPECT_EQ(again.waypoints[1].UseTr, 0);
    EXPECT_EQ(again.dustCells, node.dustCells);
}

TEST(Countdown, StepsOncePerSecondAndStartsTheRaceAfterFiveSeconds) {
    int countdown = 5;
    float clock = 0.0f;
    float elapsed = 0.0f;
    float beepAt = -1, musicAt = -1, goAt = -1, firstStepAt = -1;
    while (countdown > 0 && elapsed < 10000.0f) {
        const int before = countdown;
        const CountdownEvent event = StepCountdown(&countdown, &clock, 16.0f);
        if (countdown != before && firstStepAt < 0) firstStepAt = elapsed;
        if (event == kCountdownBeep) beepAt = elapsed;
        if (event == kCountdownMusic) musicAt = elapsed;
        if (event == kCountdownGo) goAt = elapsed;
        elapsed += 16.0f;
    }
    // Each step comes on the first frame after more than 1000 ms on the clock.
    EXPECT_FLOAT_EQ(firstStepAt, 1008.0f);
    EXPECT_FLOAT_EQ(beepAt, 2016.0f);
    EXPECT_FLOAT_EQ(musicAt, 4032.0f);
    EXPECT_FLOAT_EQ(goAt, 5040.0f);
    EXPECT_EQ(countdown, 0);
    EXPECT_EQ(StepCountdown(&countdown, &clock, 2000.0f), kCountdownNone);
    EXPECT_EQ(countdown, 0);
}

TEST(DrivingKeys, FollowTheThrottleAndSteeringRules) {
    struct Case {
        const char* what;
        BYTE keys[4];  // up to four held keys, 0 = none
        float steerAngle;
        int wantThrottle, wantSteer;
    };
    const Case cases[] = {
        {"nothing held", {0}, 0, 0, 0},
        {"up", {DIK_UP}, 0, 1, 0},
        {"down", {DIK_DOWN}, 0, -1, 0},
        {"up and down together: up wins", {DIK_UP, DIK_DOWN}, 0, 1, 0},
        {"space with up: brake", {DIK_SPACE, DIK_UP}, 0, -1, 0},
        {"left from straight", {DIK_LEFT}, 0, 0, -1},
        {"left while the wheels still point right", {DIK_LEFT}, 0.1f, 0, 0},
        {"right while the wheels still point left", {DIK_RIGHT}, -0.1f, 0, 0},
        {"right from a right turn", {DIK_RIGHT}, 0.2f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BYTE keys[256] = {};
        for (BYTE k : c.keys) {
            if (k) keys[k] = 0x80;
        }
        const DrivingInput input = ReadDrivingKeys(keys, c.steerAngle, KeyBindings::Defaults());
        EXPECT_EQ(input.throttle, c.wantThrottle);
        EXPECT_EQ(input.steer, c.wantSteer);
    }
}

TEST(ChaseCamera, PullsBackWithSpeedAndTurnsSlowlyNearTheHeading) {
    ChaseCameraState state{30.0f, 90.0f};
    // 100 ms at full drive force: distance 30 -> toward 95 by 5.1 a 10 ms unit.
    StepChaseCamera(&state, 1, 100.0f, 10.0f, 90.0f, false);
    EXPECT_FLOAT_EQ(state.distance, 35.1f);
    for (int i = 0; i < 100; ++i) StepChaseCamera(&state, 1, 100.0f, 10.0f, 90.0f, false);
    EXPECT_FLOAT_EQ(state.distance, 95.0f);

    // Five degrees off: the rate drops to 12 x 0.05 = 0.6 a 10 ms unit.
    state.yaw = 85.0f;
    StepChaseCamera(&state, 1, 100.0f, 0.0f, 90.0f, false);
    EXPECT_NEAR(state.yaw, 85.6f, 1e-4f);
    // Across north: 350 toward 10 goes up through 360, not down through 180.
    state.yaw = 350.0f;
    StepChaseCamera(&state, 1, 100.0f, 0.0f, 10.0f, false);
    EXPECT_NEAR(state.yaw, 350.0f + 12.0f * (20.0f * 0.95f / 80.0f + 0.05f), 1e-3f);
    // The far mode keeps its distance.
    StepChaseCamera(&state, 2, 16.0f, 0.0f, 10.0f, false);
    EXPECT_FLOAT_EQ(state.distance, 110.0f);
}

TEST(ChaseCamera, SitsBehindAndAboveTheCar) {
    ChaseCameraState state{50.0f, 0.0f};  // looking along +x
    D3DXVECTOR3 eye, target;
    ChaseCameraEye(state, 1, D3DXVECTOR3(10, 0, 0), &eye, &target);
    EXPECT_LT(eye.x, 10.0f);
    EXPECT_GT(eye.y, 0.0f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-4f);
    ChaseCameraEye(state, 0, D3DXVECTOR3(10, 0, 0), &eye, &target);
    EXPECT_FLOAT_EQ(target.z, -10.0f);  // the fixed view looks along +z
    EXPECT_LT(eye.z, target.z);
    EXPECT_NEAR(eye.x, 10.0f, 1e-3f);
}

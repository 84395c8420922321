// Mouse routing through the GuiManager: the button state machine, capture,
// overlapping windows, click counting, the cursor and text-entry mode.

#include <string>
#include <vector>

#include "gui/gui_button.h"
#include "gui_fixture.h"
#include "platform/system.h"

namespace {

class GuiManagerTest : public GuiFixture {
protected:
    // Every test starts with the test layout built and window A shown; B stays hidden unless a
    // test shows it.
    void SetUp() override {
        GuiFixture::SetUp();
        Build(kTestLayout);
        ASSERT_TRUE(warnings.empty()) << warnings.front();
        gGuiManager.SetVisible("IDD_A", true);
    }
    // Only for names of Button controls; any other name would be cast wrongly.
    GUI_Button* Button(const char* name) const { return static_cast<GUI_Button*>(Widget(name)); }
};

// One frame of a sequence: where the cursor goes (null: stays, "off": over no
// window), the buttons held, and the event the button must report (0: none).
struct Step {
    const char* aim;
    bool left, right;
    int event;
    // The button's pressed flag once the frame is done.
    bool pressedAfter;
};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
};

TEST_F(GuiManagerTest, ButtonReportsEveryStepOfAClickOnce) {
    // Events seen here: 1 left press, 2 left release, 3 right press and 4 right release, each
    // reported once, on the frame the button state changes.
    const Sequence sequences[] = {
        {"click over the button",
         {{"IDA_One", true, false, 1, true},
          {nullptr, true, false, 0, true},
          {nullptr, false, false, 2, false},
          {nullptr, false, false, 0, false}}},
        {"release off the button still reaches it",
         {{"IDA_One", true, false, 1, true},
          {"off", true, false, 0, true},
          {nullptr, false, false, 2, false}}},
        {"a press of a single frame still ends in a release",
         {{"IDA_One", true, false, 1, true}, {nullptr, false, false, 2, false}}},
        {"right click",
         {{"IDA_One", false, true, 3, true},
          {nullptr, false, true, 0, true},
          {"off", false, false, 4, false}}},
        {"the right button is ignored while the left is held",
         {{"IDA_One", true, false, 1, true},
          {nullptr, true, true, 0, true},
          {nullptr, true, false, 0, true},
          {nullptr, false, true, 2, false},
          {nullptr, false, true, 0, false}}},
        {"a press right after a release is seen a frame late",
         {{"IDA_One", true, false, 1, true},
          {nullptr, false, false, 2, false},
          {nullptr, true, false, 0, false},
          {nullptr, true, false, 1, true},
          {nullptr, false, false, 2, false}}},
        {"a press over no control reports nothing",
         {{"off", true, false, 0, false}, {nullptr, false, false, 0, false}}},
    };
    const int one = Id("IDA_One");
    for (const Sequence& sequence : sequences) {
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            // Pixel (900, 700) is outside window A, which spans 100 to 500 across and 100 to 400
            // down.
            if (step.aim && std::string(step.aim) == "off") {
                AimAtPixel(900, 700);
            } else if (step.aim) {
                AimAt(step.aim);
            }
            const GuiEvent got = Frame(step.left, step.right);
            // Tags any failure in this frame with the sequence name and the frame index.
            SCOPED_TRACE(std::string(sequence.what) + ", frame " + std::to_string(i));
            EXPECT_EQ(got.event, step.event);
            if (step.event != 0) {
                // The id is checked only when an event is expected.
                EXPECT_EQ(got.id, one);
            }
            EXPECT_EQ(Button("IDA_One")->pressed, step.pressedAfter);
        }
        // No sequence may leave a widget holding capture.
        EXPECT_EQ(CaptureWidget(), nullptr) << sequence.what;
        // An empty frame between sequences, because the frame right after a release never sees a
        // press.
        Frame();
    }
}

TEST_F(GuiManagerTest, PressOnOverlappingWindowsGoesToTheUpperOneOnly) {
    gGuiManager.SetVisible("IDD_B", true);
    AimAt("IDB_One");  // also inside window A's rectangle
    // B was shown after A, and the press goes to B without B being raised.
    EXPECT_EQ(Frame(true), (GuiEvent{Id("IDB_One"), 1}));
    EXPECT_EQ(Frame(), (GuiEvent{Id("IDB_One"), 2}));

    // Raised, A covers B's button: the press lands on A, which has no control there.
    gGuiManager.SetOnTop("IDD_A", true);
    const GuiEvent raised = Frame(true);
    EXPECT_EQ(raised.event, 0);
    // The press does not fall through to B's button below.
    EXPECT_NE(raised.id, Id("IDB_One"));
    EXPECT_FALSE(Button("IDB_One")->pressed);
    Frame();
}

TEST_F(GuiManagerTest, APresentedDialogKeepsTheMouseFromTheWindowsBehindIt) {
    // A stays up as a screen behind; B is presented on top of it.
    gGuiManager.SetVisible("IDD_B", true);
    // SetOnTop on B shuts out window A everywhere, even where B does not cover it.
    gGuiManager.SetOnTop("IDD_B", true);
    AimAt("IDA_One");  // outside B
    const GuiEvent behind = Frame(true);
    EXPECT_NE(behind.id, Id("IDA_One"));
    EXPECT_FALSE(Button("IDA_One")->hover);
    EXPECT_FALSE(Button("IDA_One")->pressed);
    EXPECT_NE(FocusWidget(), Widget("IDA_One"));
    Frame();
    Frame();  // the frame after a release never sees a press
    AimAt("IDB_One");
    EXPECT_EQ(Frame(true), (GuiEvent{Id("IDB_One"), 1}));
    EXPECT_TRUE(Button("IDB_One")->hover);
    EXPECT_EQ(Frame(), (GuiEvent{Id("IDB_One"), 2}));
    Frame();
    // Once the dialog is gone the window behind answers again.
    gGuiManager.SetVisible("IDD_B", false);
    AimAt("IDA_One");
    EXPECT_EQ(Frame(true), (GuiEvent{Id("IDA_One"), 1}));
    Frame();
}

TEST_F(GuiManagerTest, CursorOverAVisibleWindowKeepsTheMouseFromTheScene) {
    AimAtPixel(300, 95);  // above A's top edge, within the margin
    // The report names window A with event 0, which marks the cursor as over the GUI.
    EXPECT_EQ(Frame(), (GuiEvent{Id("IDD_A"), 0}));
    AimAtPixel(300, 60);
    // 40 pixels above A is beyond the margin, so nothing is reported.
    EXPECT_EQ(Frame(), (GuiEvent{0, 0}));
    gGuiManager.SetVisible("IDD_A", false);
    AimAtPixel(300, 200);
    // A hidden window catches nothing.
    EXPECT_EQ(Frame(), (GuiEvent{0, 0}));
}

TEST_F(GuiManagerTest, CountsQuickClicksUpToThreeThenStartsAgain) {
    struct Case {
        const char* what;
        std::vector<DWORD> gaps;  // milliseconds before each click
        std::vector<int> counts;
    } cases[] = {
        {"four quick clicks", {1000, 100, 100, 100}, {1, 2, 3, 1}},
        {"slow clicks", {1000, 600, 600}, {1, 1, 1}},
        {"a pause breaks the run", {1000, 100, 700, 100}, {1, 2, 1, 2}},
    };
    AimAt("IDA_One");
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            // Press, release and an idle frame add 20 ms each, so presses are gap + 60 ms apart:
            // 160 ms for a gap of 100 and 660 ms for 600. The first gap of 1000 starts each case
            // with a new run.
            AdvanceClock(c.gaps[i]);
            // Double and triple clicks reach the button as presses.
            EXPECT_EQ(Frame(true), (GuiEvent{Id("IDA_One"), 1})) << c.what;
            // The count goes 1, 2, 3 and then back to 1; a slow gap also resets it to 1.
            EXPECT_EQ(gGuiManager.clickCount, c.counts[i]) << c.what << ", click " << i;
            EXPECT_EQ(Frame(), (GuiEvent{Id("IDA_One"), 2})) << c.what;
            Frame();  // the frame after a release never sees a press
        }
    }
}

TEST_F(GuiManagerTest, CursorStopsAtTheScreenEdges) {
    struct Case {
        float x, y, speed;
        int dx, dy;
        bool move;
        float wantX, wantY;
    } cases[] = {
        {10, 10, 1, -100, -100, true, 0, 0},          {1000, 760, 1, 100, 100, true, 1024, 768},
        {500, 400, 1, 50, -50, true, 551.2f, 361.6f}, {500, 400, 2, 50, -50, true, 602.4f, 323.2f},
        {500, 400, 1, 50, -50, false, 500, 400},
    };
    for (const Case& c : cases) {
        cursor = {c.x, c.y, 1024, 768, c.speed};
        const BYTE none[4] = {};
        // The last argument decides whether the cursor moves; case five passes false and the
        // cursor stays put.
        gGuiManager.RouteMouse(&cursor, c.dx, c.dy, 0, none, true, c.move);
        EXPECT_NEAR(cursor.x, c.wantX, 0.01f) << c.x << " + " << c.dx;
        EXPECT_NEAR(cursor.y, c.wantY, 0.01f) << c.y << " + " << c.dy;
    }
}

TEST_F(GuiManagerTest, WithoutDispatchOnlyTheCursorMoves) {
    AimAt("IDA_One");
    const float startX = cursor.x;
    // Ten counts at speed 1 move the cursor 10.24 pixels, but no widget sees the press.
    EXPECT_EQ(Frame(true, false, 10, 0, false), (GuiEvent{0, 0}));
    EXPECT_NEAR(cursor.x, startX + 10.24f, 0.01f);
    EXPECT_EQ(Frame(false, false, 0, 0, false), (GuiEvent{0, 0}));
    EXPECT_EQ(Frame(false, false, 0, 0, false), (GuiEvent{0, 0}));
    EXPECT_FALSE(Button("IDA_One")->pressed);
    EXPECT_FALSE(Button("IDA_One")->hover);
    EXPECT_EQ(FocusWidget(), nullptr);
    EXPECT_EQ(CaptureWidget(), nullptr);
    // Dispatch back on, the same cursor reaches the button.
    EXPECT_EQ(Frame(true), (GuiEvent{Id("IDA_One"), 1}));
    EXPECT_TRUE(Button("IDA_One")->hover);
    Frame();
}

TEST_F(GuiManagerTest, HoverFollowsTheCursorAndOnlyTheTopmostWidget) {
    AimAt("IDA_One");
    Frame();
    EXPECT_TRUE(Button("IDA_One")->hover);
    // Only the deepest widget under the cursor keeps hover.
    EXPECT_FALSE(Widget("IDD_A")->hover);
    // The manager's own hover flag stays false too.
    EXPECT_FALSE(gGuiManager.hover);
    AimAt("IDA_Two");
    Frame();
    EXPECT_FALSE(Button("IDA_One")->hover);
    EXPECT_TRUE(Button("IDA_Two")->hover);
}

TEST_F(GuiManagerTest, CommandsAnswerOnlyForTheReportingNameAndEvent) {
    AimAt("IDA_Two");
    const GuiEvent got = Frame(true);
    // IsCommand matches only when the id, the name and the event all agree.
    EXPECT_TRUE(gGuiManager.IsCommand(got.id, "IDA_Two", 1));
    EXPECT_FALSE(gGuiManager.IsCommand(got.id, "IDA_Two", 2));
    EXPECT_FALSE(gGuiManager.IsCommand(got.id, "IDA_One", 1));
    EXPECT_FALSE(gGuiManager.IsCommand(got.id, "IDX_Nothing", 1));
    Frame();
    Frame();
    // After the release frame and one idle frame the report is back to 0, so the release no longer
    // counts as a command.
    EXPECT_EQ(gGuiManager.lastEvent, 0);
    EXPECT_FALSE(gGuiManager.IsCommand(got.id, "IDA_Two", 2));
}

}  // namespace

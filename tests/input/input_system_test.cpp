/*
 * Drives InputSystem through a real window: each test injects key and mouse events as
 * window-system events. Frame pumps them to the devices before reading keyboard then mouse, so
 * everything injected between two Frames is read by the second. The tests pin down that KeyDown
 * mode 1 means pressed this frame and mode 2 held. They also check that typed characters follow
 * Shift as held at each event, that a frame reads at most 16 events and keeps the rest, and that a
 * system without devices answers nothing.
 */
#include "input/input_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "support/message_boxes.h"

namespace {

// The window procedure answers 0 to every message; input is read only through InputSystem.
LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// A real window and input devices; keys arrive as window-system events.
class InputSystemTest : public ::testing::Test {
protected:
    // The Frame after Init reads whatever was pending, so each test's Frames see only that test's
    // events.
    void SetUp() override {
        window_ = CreateGameWindow("Dunmarrow", 320, 240, IgnoreMessages);
        ASSERT_NE(window_, nullptr) << PlatformError();
        ASSERT_TRUE(input_.Init(window_, false));
        Frame();
    }
    // Input is released before the window it was initialised on is destroyed, then the loop
    // empties the message queue.
    void TearDown() override {
        input_.Release();
        DestroyWindow(window_);
        MSG msg;
        while (PeekMessageA(&msg, true)) {
        }
    }

    // Events are pumped first so that what was injected has reached the devices before they are
    // read.
    void Frame() {
        PumpInputEvents();
        input_.ReadKeyboard();
        input_.ReadMouse();
    }

    void Tap(BYTE key) {
        InjectKey(key, true);
        InjectKey(key, false);
    }

    HWND window_ = nullptr;
    InputSystem input_;
};

// Mode 1 is true only in the frame the key went down, mode 2 while it is held; mode 3 and
// AnyKeyPressed(2) answer false here.
TEST_F(InputSystemTest, ReportsPressesOfThisFrameAndHeldKeys) {
    InjectKey(DIK_UP, true);
    InjectKey(DIK_A, true);
    Frame();
    EXPECT_TRUE(input_.KeyDown(DIK_UP, 1));
    EXPECT_TRUE(input_.KeyDown(DIK_A, 1));
    EXPECT_TRUE(input_.KeyDown(DIK_UP, 2));
    EXPECT_FALSE(input_.KeyDown(DIK_UP, 3));
    EXPECT_TRUE(input_.AnyKeyPressed(1));
    EXPECT_FALSE(input_.AnyKeyPressed(2));
    // TypedChar looks at the frame's first event only, so the A pressed in the same frame is not
    // typed.
    EXPECT_EQ(input_.TypedChar(), -1);  // the first event is an arrow

    InjectKey(DIK_A, false);
    Frame();
    EXPECT_FALSE(input_.KeyDown(DIK_UP, 1));
    EXPECT_TRUE(input_.KeyDown(DIK_UP, 2));
    EXPECT_FALSE(input_.KeyDown(DIK_A, 1));  // released this frame
    EXPECT_FALSE(input_.KeyDown(DIK_A, 2));
    EXPECT_FALSE(input_.AnyKeyPressed(1));
    InjectKey(DIK_UP, false);
    Frame();
}

// Caps Lock flips the case of A and swaps ; with : but leaves 2 alone, and Shift flips them back;
// Left types nothing.
TEST_F(InputSystemTest, TypedCharFollowsShiftAndCapsLock) {
    struct Case {
        bool caps, shift;
        BYTE key;
        int expected;
    } cases[] = {
        {false, false, DIK_A, 'a'},        {false, true, DIK_A, 'A'},
        {true, false, DIK_A, 'A'},         {true, true, DIK_A, 'a'},
        {true, false, DIK_SEMICOLON, ':'}, {true, true, DIK_SEMICOLON, ';'},
        {false, true, DIK_2, '"'},         {true, false, DIK_2, '2'},
        {false, true, DIK_SLASH, '?'},     {false, false, DIK_SPACE, ' '},
        {false, false, DIK_LEFT, -1},      {false, true, DIK_GRAVE, '~'},
    };
    for (const Case& c : cases) {
        // A nonzero GetKeyState for VK_CAPITAL is read as Caps Lock on; one tap brings it to the
        // case's state.
        if ((GetKeyState(VK_CAPITAL) != 0) != c.caps) Tap(DIK_CAPITAL);
        Frame();
        // Shift goes down in a frame of its own so it is already held when the key arrives.
        if (c.shift) InjectKey(DIK_RSHIFT, true);
        Frame();
        InjectKey(c.key, true);
        // B shares the key's frame: it counts as pressed, but only the first event is typed.
        InjectKey(DIK_B, true);  // a second key this frame is not typed
        Frame();
        EXPECT_EQ(input_.TypedChar(), c.expected)
            << "key " << int(c.key) << " caps " << c.caps << " shift " << c.shift;
        EXPECT_TRUE(input_.KeyDown(DIK_B, 1));
        InjectKey(c.key, false);
        InjectKey(DIK_B, false);
        if (c.shift) InjectKey(DIK_RSHIFT, false);
        Frame();
        EXPECT_EQ(input_.TypedChar(), -1);  // a release types nothing
    }
    // Caps Lock is switched back off so later tests start from lower case.
    if (GetKeyState(VK_CAPITAL)) Tap(DIK_CAPITAL);
    Frame();
}

// TypedCharAt(i) types event i with the Shift state at that event. The nine events are LShift
// down, J down, J up, LShift up, O down, O up, RShift down, E down and E up. Key-ups type nothing,
// leaving J, o, E, and index eventCount lies past the end and gives −1.
TEST_F(InputSystemTest, EveryKeyOfAFrameTypesWithShiftAsItWasHeldThen) {
    // "Jo" then "E" with the right Shift, all between two frames.
    InjectKey(DIK_LSHIFT, true);
    Tap(DIK_J);
    InjectKey(DIK_LSHIFT, false);
    Tap(DIK_O);
    InjectKey(DIK_RSHIFT, true);
    Tap(DIK_E);
    Frame();
    std::string typed;
    for (DWORD i = 0; i < input_.eventCount; ++i) {
        const int c = input_.TypedCharAt(i);
        if (c >= 0) typed += char(c);
    }
    EXPECT_EQ(typed, "JoE");
    EXPECT_EQ(input_.TypedCharAt(input_.eventCount), -1);
    // Shift held since an earlier frame counts from the first key on.
    Tap(DIK_A);
    InjectKey(DIK_RSHIFT, false);
    Tap(DIK_B);
    Frame();
    // RShift is still held from the last frame, so event 0 (A down) types A. Events 1 and 2 are A
    // up and RShift up, so event 3 (B down) types b.
    EXPECT_EQ(input_.TypedCharAt(0), 'A');
    EXPECT_EQ(input_.TypedCharAt(3), 'b');
}

// A press and release read in one frame still show the button down for that frame and up for the
// next.
TEST_F(InputSystemTest, AClickBetweenTwoFramesIsSeenDownOnceThenUp) {
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    Frame();
    EXPECT_TRUE(input_.MouseButton(0));
    Frame();
    EXPECT_FALSE(input_.MouseButton(0));
}

// Twelve taps make 24 events: 16 are read in the first frame, the other 8 in the second and none
// in the third.
TEST_F(InputSystemTest, TakesSixteenEventsAFrameAndKeepsTheRestForTheNext) {
    for (int i = 0; i < 12; ++i) Tap(DIK_X);
    Frame();
    EXPECT_EQ(input_.eventCount, 16u);
    Frame();
    EXPECT_EQ(input_.eventCount, 8u);  // the rest comes with the next frame, none lost
    Frame();
    EXPECT_EQ(input_.eventCount, 0u);
}

// Motions add up within a frame (5 + 2 = 7, −3 + 1 = −2), and one wheel step reads as 120. The
// next frame, with no motion, reads 0.
TEST_F(InputSystemTest, MouseReportsRelativeMotionWheelAndButtons) {
    InjectMouseMotion(5, -3);
    InjectMouseMotion(2, 1);
    InjectMouseWheel(1);
    InjectMouseButton(1, true);
    Frame();
    EXPECT_EQ(input_.mouseState.lX, 7);
    EXPECT_EQ(input_.mouseState.lY, -2);
    EXPECT_EQ(input_.mouseState.lZ, 120);
    EXPECT_TRUE(input_.MouseButton(1));
    EXPECT_FALSE(input_.MouseButton(0));
    EXPECT_FALSE(input_.MouseButton(4));
    InjectMouseButton(1, false);
    Frame();
    EXPECT_EQ(input_.mouseState.lX, 0);
    EXPECT_FALSE(input_.MouseButton(1));
}

// Reads on a system never initialised do nothing, and every query answers false or −1.
TEST(InputSystem, AnswersNothingWithoutDevices) {
    InputSystem input;
    input.ReadKeyboard();
    input.ReadMouse();
    EXPECT_FALSE(input.KeyDown(DIK_A, 2));
    EXPECT_FALSE(input.AnyKeyPressed(1));
    EXPECT_FALSE(input.MouseButton(0));
    EXPECT_EQ(input.TypedChar(), -1);
}

// With no window, Init fails at the cooperative-level step and shows a box captioned with it. The
// keyboard exists by then and the mouse was never made, and Release still runs on that partial
// state.
TEST(InputSystem, AFailedStepShowsItsBox) {
    MessageBoxCapture boxes;
    InputSystem input;
    EXPECT_FALSE(input.Init(nullptr, false));  // no window to cooperate with
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().caption, "SetCooperativeLevel error");
    EXPECT_NE(input.keyboard, nullptr);
    EXPECT_EQ(input.mouse, nullptr);
    input.Release();
}

}  // namespace

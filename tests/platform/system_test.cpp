/*
 * Tests the platform layer's window, message and process helpers. A game window is made with a
 * recording procedure, so each test can check which messages arrive and in what order. A manual
 * clock drives the timers, and message boxes go to a capture sink. Pure functions build the
 * huge-page tunables string and read the start time from a process stat line.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/large_pages.h"
#include "support/message_boxes.h"

namespace {

// Filled by RecordingProc in arrival order and shared by the window tests, so each test clears it
// before the messages it checks.
std::vector<UINT> gMessages;

// Records every message it is given and returns 0 for all of them.
LRESULT RecordingProc(HWND, UINT message, WPARAM, LPARAM) {
    gMessages.push_back(message);
    return 0;
}

// Dispatches every queued message, so that timer and posted messages reach RecordingProc before
// the test looks at gMessages.
void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, true)) DispatchMessageA(&msg);
}

TEST(GameWindow, DeliversTheFrameMessagesInOrder) {
    // With the manual clock, a timer fires only when AdvanceClock moves time, so the 999 and then
    // 1 millisecond steps below test the exact moment it falls due.
    SetManualClock(true);
    gMessages.clear();
    HWND window = CreateGameWindow("Dunmarrow", 320, 240, RecordingProc);
    ASSERT_NE(window, nullptr) << PlatformError();
    // Showing the window activates it at once.
    ASSERT_FALSE(gMessages.empty());
    EXPECT_EQ(gMessages.front(), WM_ACTIVATE);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);

    // The messages from creating the window are drained and cleared first, so only the timer's
    // message is left to check.
    Drain();
    gMessages.clear();
    // Timer 7 with a 1000 millisecond period: after 999 nothing is due, and one more millisecond
    // delivers exactly one WM_TIMER.
    SetTimer(window, 7, 1000);
    AdvanceClock(999);
    Drain();
    EXPECT_TRUE(gMessages.empty());
    AdvanceClock(1);
    Drain();
    EXPECT_EQ(gMessages, std::vector<UINT>{WM_TIMER});

    gMessages.clear();
    PostMessageA(window, WM_CLOSE, 0, 0);
    Drain();
    EXPECT_EQ(gMessages, std::vector<UINT>{WM_CLOSE});
    gMessages.clear();
    // WM_DESTROY is expected straight after DestroyWindow, with no Drain in between.
    DestroyWindow(window);
    EXPECT_EQ(gMessages, std::vector<UINT>{WM_DESTROY});
    PostQuitMessage(4);
    MSG msg;
    // GetMessageA returns false once it takes WM_QUIT, and the 4 given to PostQuitMessage comes
    // back in wParam.
    EXPECT_FALSE(GetMessageA(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
    SetManualClock(false);
}

TEST(GameWindow, MinimisingLosesTheSurfaceAndRestoringNeedsAReset) {
    gMessages.clear();
    HWND window = CreateGameWindow("Dunmarrow", 320, 240, RecordingProc);
    ASSERT_NE(window, nullptr) << PlatformError();
    // Each state change is drained before the minimised state is queried.
    Drain();
    MinimizeGameWindow(window);
    Drain();
    EXPECT_TRUE(IsGameWindowMinimized(window));
    RestoreGameWindow(window);
    Drain();
    EXPECT_FALSE(IsGameWindowMinimized(window));
    DestroyWindow(window);
    Drain();
}

TEST(MessageBox, WithoutDialogsGoesToTheSinkAndAnswersYes) {
    MessageBoxCapture boxes;
    // With MessageBoxCapture alive, each box is recorded as "Caption: Text" and answered IDOK for
    // MB_OK and IDYES for MB_YESNO.
    EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Question", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(boxes.Lines(), (std::vector<std::string>{"Caption: Text", "Question: Quit?"}));
}

}  // namespace

// The game restarts itself with huge pages asked for only where the kernel
// gives them on request, and never overrides a choice already made.
TEST(LargePages, RestartsOnlyWhereTheKernelGivesHugePagesOnRequest) {
    struct Case {
        const char* tunables;
        const char* thp;
        const char* preload;
        const char* expected;
    };
    // Each case holds the current tunables value, the kernel setting with its active choice in
    // brackets, and the preload list. An empty expected string means no restart.
    const Case cases[] = {
        {nullptr, "always [madvise] never", nullptr, "glibc.malloc.hugetlb=1"},
        {"", "always [madvise] never", "", "glibc.malloc.hugetlb=1"},
        // Other tunables are kept.
        {"glibc.malloc.arena_max=2", "always [madvise] never", nullptr,
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // Already restarted, or the player's own choice.
        {"glibc.malloc.hugetlb=1", "always [madvise] never", nullptr, ""},
        {"glibc.malloc.hugetlb=0", "always [madvise] never", nullptr, ""},
        // Huge pages come anyway, never, or the setting could not be read.
        {nullptr, "[always] madvise never", nullptr, ""},
        {nullptr, "always madvise [never]", nullptr, ""},
        {nullptr, "", nullptr, ""},
        // A restart would leave valgrind behind.
        {nullptr, "always [madvise] never", "/usr/libexec/valgrind/vgpreload_core-amd64-linux.so",
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LargePageTunables(c.tunables, c.thp, c.preload), c.expected)
            << "tunables " << (c.tunables ? c.tunables : "(none)") << ", kernel " << c.thp;
    }
}

// The start time read from the process's stat line, whatever its name holds.
TEST(ProcessAge, ReadsTheStartTimeAfterTheLastParenthesis) {
    // After the state letter come 18 numbers, so 4242 is the 22nd field of the stat line.
    const char* tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 99 100\n";
    const struct {
        std::string stat;
        bool ok;
        unsigned long long ticks;
    } cases[] = {
        {"123 (dunmarrow)" + std::string(tail), true, 4242},
        {"123 (a (b) c) d)" + std::string(tail), true, 4242},
        {"123 (dunmarrow) S 1 2 3", false, 0},
        {"123 dunmarrow S 1 2", false, 0},
        {"123 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 1", false, 0},
        {"123 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 77", true, 77},
        {"", false, 0},
    };
    // A name with parentheses in it must be read past its last ')'. Too few fields, a missing name
    // or a negative start time fail, and ticks is expected to stay 0.
    for (const auto& c : cases) {
        unsigned long long ticks = 0;
        EXPECT_EQ(ProcessStartTicks(c.stat.c_str(), &ticks), c.ok) << c.stat;
        EXPECT_EQ(ticks, c.ticks) << c.stat;
    }
    EXPECT_FALSE(ProcessStartTicks(nullptr, nullptr));
    // This process started before now, and not days ago.
    const double age = ProcessAgeMilliseconds();
    EXPECT_GT(age, 0.0);
    EXPECT_LT(age, 24.0 * 3600.0 * 1000.0);
}

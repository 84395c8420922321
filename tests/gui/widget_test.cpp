// Widget behaviour: z-order, focus traversal, keys on buttons and window
// buttons, slider values, geometry of window buttons and clipping.

#include <string>
#include <vector>

#include "gui/gui_slider.h"
#include "gui/gui_window_button.h"
#include "gui_fixture.h"

namespace {

// Each test starts from kTestLayout with the dialog IDD_A shown, so its controls can be aimed at,
// clicked and keyed. The base SetUp runs before Build and SetVisible.
class WidgetTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        Build(kTestLayout);
        gGuiManager.SetVisible("IDD_A", true);
    }
    // The cast holds only while Widget("IDA_Slider") is a GUI_Slider; the slider tests read and
    // set its fields through it.
    GUI_Slider* Slider() const { return static_cast<GUI_Slider*>(Widget("IDA_Slider")); }
    // Scans the first count registry entries for the one whose widget is focused and returns its
    // name. Otherwise the two fallbacks tell a focused widget missing from the registry apart from
    // no focus at all.
    std::string FocusName() const {
        for (int i = 0; i < gGuiManager.count; ++i) {
            if (gGuiManager.registry[i].widget == FocusWidget())
                return gGuiManager.registry[i].name;
        }
        return FocusWidget() ? "(unregistered)" : "(none)";
    }
};

// Lists the children's text in their stored order; the test windows use their names as captions,
// so the list reads as names from first to last.
std::vector<std::string> Order(const Base_Widget& parent) {
    std::vector<std::string> names;
    for (const Base_Widget* child : parent.children) names.push_back(child->text);
    return names;
}

// Raising a window swaps it with the last sibling that is not onTop rather than moving it to the
// end. From W1..W4 with W3 and W4 on top, W1 swaps with W2 to give W2 W1 W3 W4. With none on top
// it swaps with W4. When every later window is on top, or the raised one is already last, nothing
// moves.
TEST_F(WidgetTest, BringToFrontSwapsWithTheTopmostSiblingThatIsNotOnTop) {
    struct Case {
        const char* what;
        std::vector<bool> onTop;  // of W1..W4 before the call
        const char* raised;
        std::vector<std::string> order;
    } cases[] = {
        {"no sibling on top", {false, false, false, false}, "W1", {"W4", "W2", "W3", "W1"}},
        {"two on top above", {false, false, true, true}, "W1", {"W2", "W1", "W3", "W4"}},
        {"every sibling above on top", {false, true, true, true}, "W1", {"W1", "W2", "W3", "W4"}},
        {"already topmost", {false, false, false, false}, "W4", {"W1", "W2", "W3", "W4"}},
    };
    for (const Case& c : cases) {
        // Clearing first rebuilds the same four windows in W1..W4 order for each case, so
        // children[i] is window W(i+1) when onTop is set below.
        gGuiManager.ClearGui();
        Build(
            "Window W1 0 0 10 10 \"W1\" begin end Window W2 0 0 10 10 \"W2\" begin end\n"
            "Window W3 0 0 10 10 \"W3\" begin end Window W4 0 0 10 10 \"W4\" begin end\n");
        for (int i = 0; i < 4; ++i) gGuiManager.children[size_t(i)]->onTop = c.onTop[size_t(i)];
        gGuiManager.SetOnTop(c.raised, true);
        EXPECT_EQ(Order(gGuiManager), c.order) << c.what;
        // Raising also gives the raised window the focus, and the loop checks that only that
        // window carries the focused flag.
        EXPECT_EQ(FocusName(), c.raised) << c.what;
        for (const Base_Widget* window : gGuiManager.children) {
            EXPECT_EQ(window->focused, window == FocusWidget()) << c.what;
        }
    }
}

// Down and Up skip controls that cannot take the focus and wrap at either end. Right and Left step
// only from the window button, because a text button turns sideways arrows into its own events and
// keeps the focus.
TEST_F(WidgetTest, ArrowsMoveTheFocusAroundTheDialogAndWrap) {
    struct Case {
        const char* from;
        BYTE key;
        const char* to;
    } cases[] = {
        {"IDA_One", DIK_DOWN, "IDA_Two"},    // the picture button cannot take the focus
        {"IDA_Two", DIK_DOWN, "IDA_Three"},  // nor can the label
        {"IDA_Three", DIK_DOWN, "IDA_Ok"},   // nor the slider
        {"IDA_Ok", DIK_DOWN, "IDA_One"},     // wraps forwards
        {"IDA_Ok", DIK_RIGHT, "IDA_One"},    // window buttons step on Right too
        {"IDA_One", DIK_UP, "IDA_Ok"},       // wraps backwards
        {"IDA_Ok", DIK_LEFT, "IDA_Three"},
        {"IDB_One", DIK_DOWN, "IDB_One"},  // alone in its dialog
        {"IDA_One", DIK_LEFT, "IDA_One"},  // arrows sideways are events on buttons
    };
    for (const Case& c : cases) {
        gGuiManager.SetFocus(c.from, true);
        Keys({c.key});
        EXPECT_EQ(FocusName(), c.to) << c.from << " key " << int(c.key);
        // FocusName alone would pass if only the manager's pointer moved; this checks the target's
        // own flag as well.
        EXPECT_TRUE(Widget(c.to)->focused);
    }
    // FocusFirstChild hands the focus to the dialog's first focusable control and must clear the
    // flag on the one that had it.
    gGuiManager.SetFocus("IDA_Three", true);
    gGuiManager.FocusFirstChild("IDD_A");
    EXPECT_EQ(FocusName(), "IDA_One");
    EXPECT_FALSE(Widget("IDA_Three")->focused);
}

// The same key means different things by focus: a text button reports Enter, Left and Right as
// events of its own. A window button turns Enter into kEventLeftUp, like the end of a click, and
// gives Left no event.
TEST_F(WidgetTest, EnterOnAWindowButtonIsAClickButOnAButtonItsOwnEvent) {
    struct Case {
        const char* focus;
        BYTE key;
        int event;
    } cases[] = {
        {"IDA_One", DIK_RETURN, kEventEnter},
        {"IDA_One", DIK_LEFT, kEventLeftArrow},
        {"IDA_One", DIK_RIGHT, kEventRightArrow},
        {"IDA_Ok", DIK_RETURN, kEventLeftUp},
        {"IDA_Ok", DIK_LEFT, 0},
        {"IDA_One", DIK_ESCAPE, 0},
    };
    for (const Case& c : cases) {
        gGuiManager.SetFocus(c.focus, true);
        const GuiEvent got = Keys({c.key});
        EXPECT_EQ(got.event, c.event) << c.focus << " key " << int(c.key);
        if (c.event) {
            EXPECT_EQ(got.id, Id(c.focus));
        }
    }
    // Released keys do nothing.
    gGuiManager.SetFocus("IDA_One", true);
    // Zeroing lastEvent first means a 0 afterwards comes from this release, not from an earlier
    // key.
    gGuiManager.lastEvent = 0;
    // By the DirectInput convention, a key record whose data has its top bit clear is a release;
    // the key binding tests use 0x80 for a press.
    const DIDEVICEOBJECTDATA release = {DIK_RETURN, 0, 0, 0, 0};
    gGuiManager.RouteKeys(nullptr, &release, 1);
    EXPECT_EQ(gGuiManager.lastEvent, 0);
    // A mouse click on the window button ends in the same event as Enter.
    AimAt("IDA_Ok");
    // The press frame reports kEventLeftDown and the release frame kEventLeftUp, the same event
    // Enter gave the window button above.
    EXPECT_EQ(Frame(true), (GuiEvent{Id("IDA_Ok"), kEventLeftDown}));
    EXPECT_EQ(Frame(), (GuiEvent{Id("IDA_Ok"), kEventLeftUp}));
}

// A press and release on the text button IDA_Two moves the focus to it; the picture button still
// reports its press but leaves the focus where it was.
TEST_F(WidgetTest, ClickingGivesTheFocusOnlyToTextButtons) {
    AimAt("IDA_Two");
    Frame(true);
    Frame();
    Frame();
    EXPECT_EQ(FocusName(), "IDA_Two");
    AimAt("IDA_Pic");
    EXPECT_EQ(Frame(true), (GuiEvent{Id("IDA_Pic"), kEventLeftDown}));
    Frame();
    EXPECT_EQ(FocusName(), "IDA_Two");
    gGuiManager.SetVisible("IDD_A", false);  // hiding the dialog drops its control's focus
    EXPECT_EQ(FocusWidget(), nullptr);
    EXPECT_FALSE(Widget("IDA_Two")->focused);
}

// The cases fit value = round((x − 136) / 290 × max), 136 being the span's start plus half the
// knob. 281 is 145 px in, giving 50 of 100 and 3.5 → 4 of 7. 425.5 gives 99.8 → 100, and 130 lies
// before 136, so the value is 0 even with min at 30.
TEST_F(WidgetTest, SliderValueFollowsThePressAlongItsTrack) {
    // The slider spans 126..426 px of 1024; its knob is 20 px wide.
    struct Case {
        const char* what;
        int max, min;
        float pressX;
        int value;
    } cases[] = {
        {"left of the knob's first centre, min ignored", 100, 30, 130, 0},
        {"at the track start", 100, 0, 136, 0},
        {"half way", 100, 0, 281, 50},
        {"half way of seven rounds up", 7, 0, 281, 4},
        {"at the right edge", 100, 0, 425.5f, 100},
    };
    for (const Case& c : cases) {
        Slider()->SetMax(c.max);
        Slider()->min = c.min;
        // Presetting 17, a value no case expects, shows that each press wrote the value rather
        // than leaving it.
        Slider()->value = 17;
        AimAtPixel(c.pressX, 354);
        EXPECT_EQ(Frame(true), (GuiEvent{Id("IDA_Slider"), kEventSlider})) << c.what;
        EXPECT_EQ(Slider()->GetValue(), c.value) << c.what;
        EXPECT_EQ(gGuiManager.GetValue("IDA_Slider"), c.value) << c.what;
        // The release frame ends the drag; the extra frame lets the next case's press start from a
        // released button.
        Frame();
        EXPECT_FALSE(Slider()->dragging);
        Frame();  // the frame after a release never sees a press
    }
}

// Once a press has captured the slider, moves far past either end still drive it, even off its
// row, and clamp at 100 or 0. After release the capture is gone and motion no longer changes it.
// Disabled, a press gives no event and no capture, and the value stays.
TEST_F(WidgetTest, SliderDragsBeyondItsEndsWhileCapturedAndIgnoresTheMouseWhenDisabled) {
    gGuiManager.SetMax("IDA_Slider", 100);
    AimAtPixel(281, 354);
    Frame(true);
    EXPECT_EQ(Slider()->value, 50);
    AimAtPixel(900, 700);
    EXPECT_EQ(Frame(true), (GuiEvent{Id("IDA_Slider"), kEventSlider}));
    EXPECT_EQ(Slider()->value, 100);
    AimAtPixel(5, 354);
    Frame(true);
    EXPECT_EQ(Slider()->value, 0);
    Frame();
    EXPECT_EQ(CaptureWidget(), nullptr);
    AimAtPixel(900, 700);
    Frame();
    EXPECT_EQ(Slider()->value, 0);  // no longer dragging

    // Setting 20 before disabling makes an unchanged 20 the proof that the press was ignored.
    gGuiManager.SetValue("IDA_Slider", 20);
    gGuiManager.SetEnabled("IDA_Slider", false);
    AimAtPixel(281, 354);
    EXPECT_EQ(Frame(true).event, 0);
    EXPECT_EQ(Slider()->value, 20);
    EXPECT_EQ(CaptureWidget(), nullptr);
    Frame();
}

// SetMax resets the value to 0 in each case, even after the previous case set 55. SetValue clamps
// into min..max: 150 of 100 gives 100, −5 gives 0 and 9 of 7 gives 7. With min 30, a 10 gives 30,
// unlike a press, which ignored min.
TEST_F(WidgetTest, SliderValuesAreClampedAndAMaximumResetsTheValue) {
    struct Case {
        int max, min, set, value;
    } cases[] = {
        {100, 0, 150, 100}, {100, 0, -5, 0}, {7, 0, 9, 7}, {100, 30, 10, 30}, {100, 30, 55, 55}};
    for (const Case& c : cases) {
        gGuiManager.SetMax("IDA_Slider", c.max);
        EXPECT_EQ(Slider()->value, 0);
        Slider()->min = c.min;
        gGuiManager.SetValue("IDA_Slider", c.set);
        EXPECT_EQ(gGuiManager.GetValue("IDA_Slider"), c.value) << c.set << " of " << c.max;
    }
    // Slider operations leave other kinds alone.
    gGuiManager.SetValue("IDA_One", 5);
    // A slider value set on a text button is dropped, and GetValue answers 0 for it.
    EXPECT_EQ(gGuiManager.GetValue("IDA_One"), 0);
}

// Positions are fractions of a 1024 x 768 screen, so x 40 px becomes 40/1024 with no client
// margin. Both buttons land at y 0.5 − kWindowButtonBar, 0.5 being the bottom of the 384 px window
// at y 0, whether their own y is 300 or −500.
TEST_F(WidgetTest, WindowButtonsSitInTheBottomBarWhateverTheirY) {
    Build(
        "Window IDD_C 0 0 512 384 \"C\" begin WinButton IDC_Low 40 300 100 30 \"x\"\n"
        "WinButton IDC_High 40 -500 100 30 \"y\" end");
    for (const char* name : {"IDC_Low", "IDC_High"}) {
        float ax = 0, ay = 0;
        Widget(name)->GetAbsolutePos(&ax, &ay);
        EXPECT_FLOAT_EQ(ax, 40.0f / 1024) << name;  // no client margin either
        EXPECT_FLOAT_EQ(ay, 0.5f - kWindowButtonBar) << name;
    }
}

// The client area is inset 16 px left and right and 32 px top and bottom. So the clip starts at x
// 0.25 + 16 px instead of the static's −50, is 512 − 32 px wide and starts 32 + 300 px down. It
// keeps only the 20 px left above the client bottom at 352.
TEST_F(WidgetTest, ClipRectanglesStayInsideTheParentsClientArea) {
    Build("Window IDD_C 0 0 512 384 \"C\" begin Static IDC_Wide -50 300 1000 200 0 0 0 \"x\" end");
    gGuiManager.SetX("IDD_C", 0.25f);
    GuiRect clip;
    Widget("IDC_Wide")->GetClipRect(&clip, false);
    EXPECT_FLOAT_EQ(clip.x, 0.25f + 16.0f / 1024);
    EXPECT_FLOAT_EQ(clip.y, (32.0f + 300.0f) / 768);
    EXPECT_FLOAT_EQ(clip.w, (512.0f - 32.0f) / 1024);
    // The height comes from subtracting nearly equal fractions, so an absolute tolerance replaces
    // the float comparison.
    EXPECT_NEAR(clip.h, (384.0f - 64.0f - 300.0f) / 768, 1e-6);
    // FitToParent makes the window cover the whole screen width from x 0; on the static it sets x
    // to −16 px, cancelling the client inset.
    gGuiManager.FitToParent("IDD_C", true);
    EXPECT_FLOAT_EQ(gGuiManager.GetX("IDD_C"), 0.0f);
    EXPECT_FLOAT_EQ(gGuiManager.GetWidth("IDD_C"), 1.0f);
    gGuiManager.FitToParent("IDC_Wide", true);
    EXPECT_FLOAT_EQ(gGuiManager.GetX("IDC_Wide"), -16.0f / 1024);
    EXPECT_FLOAT_EQ(gGuiManager.GetHeight("IDC_Wide"), 1.0f + 64.0f / 768);
}

}  // namespace

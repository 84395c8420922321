/*
 * Runs each GUI test against the global gGuiManager. SetUp sends data warnings into the fixture's
 * warnings vector, puts the clock under manual control, empties the GUI and parses the test skin,
 * and TearDown undoes these steps in reverse order. Helpers build a layout, find widgets by name,
 * and feed single frames of mouse buttons or keys through RouteMouse and RouteKeys, then return
 * the lastId and lastEvent those routes leave behind.
 */
#include "gui_fixture.h"

#include "data/data_warning.h"
#include "platform/system.h"

namespace {

// Set only between SetUp and TearDown, so a warning raised outside a test is dropped by
// CollectWarning.
std::vector<std::string>* gWarnings = nullptr;

void CollectWarning(const char* message) {
    if (gWarnings) gWarnings->push_back(message);
}

}  // namespace

std::string TestSkinText() {
    std::string text = "16\n";
    for (int i = 0; i < 16; ++i) {
        if (i == 1) {
            text += "0  16 32 16 32  0 0 8 8\n";
        } else if (i == 7) {
            text += "0  0 0 0 0  100 100 120 124\n";
        } else {
            // Each other element gets an 8 by 8 piece at its own x: element 3, for example, spans
            // 30 to 38.
            text += "0  0 0 0 0  " + std::to_string(i * 10) + " 0 " + std::to_string(i * 10 + 8) +
                    " 8\n";
        }
    }
    return text;
}

const char* const kTestLayout = R"(Window IDD_A 100 100 400 300 "Alpha"
begin
    Button IDA_One 10 10 200 40 1 0 "One"
    Button IDA_Pic 220 10 48 48 0 1 ""
    Button IDA_Two 10 60 200 40 1 0 "Two"
    Static IDA_Label 10 110 200 30 0 0 0 "Label"
    Button IDA_Three 10 160 200 40 1 0 "Three"
    Slider IDA_Slider 10 210 300 24 "x"
    WinButton IDA_Ok 10 0 100 30 "OK"
end
Window IDD_B 300 200 400 300 "Beta"
begin
    Button IDB_One 10 10 200 40 1 0 "B1"
end
)";

void GuiFixture::SetUp() {
    gWarnings = &warnings;
    SetDataWarningSink(CollectWarning);
    SetManualClock(true);
    gGuiManager.ClearGui();
    // Clears the click timing left by the previous test, so a first press always starts a new run
    // of clicks.
    gGuiManager.lastPressTime = 0;
    gGuiManager.clickCount = 1;
    gGuiManager.skin.ParseSkin(TestSkinText(), "Skin.txt");
}

void GuiFixture::TearDown() {
    gGuiManager.ClearGui();
    // Empties the skin, so the next SetUp starts from nothing.
    gGuiManager.skin.elements.clear();
    SetManualClock(false);
    SetDataWarningSink(nullptr);
    gWarnings = nullptr;
}

void GuiFixture::Build(const char* layout) {
    gGuiManager.BuildLayout(layout, "GUI.txt");
}

int GuiFixture::Id(const char* name) const {
    const GuiRegistryEntry* entry = gGuiManager.Find(name);
    return entry ? entry->id : -1;
}

Base_Widget* GuiFixture::Widget(const char* name) const {
    return gGuiManager.FindWidget(name);
}

void GuiFixture::AimAt(const char* name) {
    const Base_Widget* widget = Widget(name);
    ASSERT_NE(widget, nullptr) << name;
    float ax = 0, ay = 0;
    widget->GetAbsolutePos(&ax, &ay);
    // Widget positions are fractions of the screen, so scaling by the cursor's 1024 by 768 gives
    // pixels.
    cursor.x = (ax + widget->w * 0.5f) * cursor.width;
    cursor.y = (ay + widget->h * 0.5f) * cursor.height;
}

GuiEvent GuiFixture::Frame(bool left, bool right, int dx, int dy, bool dispatch) {
    // Each button's state is a byte in which 0x80 means held: index 0 is left and index 1 is
    // right.
    const BYTE buttons[4] = {BYTE(left ? 0x80 : 0), BYTE(right ? 0x80 : 0), 0, 0};
    // Each frame moves the manual clock 20 ms forward, so click counting sees time pass between
    // frames.
    AdvanceClock(20);
    gGuiManager.RouteMouse(&cursor, dx, dy, 0, buttons, dispatch, true);
    return {gGuiManager.lastId, gGuiManager.lastEvent};
}

GuiEvent GuiFixture::Keys(const std::vector<BYTE>& keys) {
    // Clears the report first, unlike Frame, so a result of zeros means these keys reported
    // nothing.
    gGuiManager.lastId = gGuiManager.lastEvent = 0;
    std::vector<DIDEVICEOBJECTDATA> records;
    // Each key goes in as a record whose data is 0x80, a press.
    for (BYTE key : keys) records.push_back({key, 0x80, 0, 0, 0});
    gGuiManager.RouteKeys(nullptr, records.data(), DWORD(records.size()));
    return {gGuiManager.lastId, gGuiManager.lastEvent};
}

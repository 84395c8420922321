/*
 * Checks the GUI content files against what the front end needs: the window layout read by
 * formats::ReadLayout, the skin element list with its 512 x 512 atlas, and the 512 x 256 font
 * atlas with its width table. Layout() parses the layout afresh for each test, and Find and
 * FindControl look windows and controls up by name with a linear scan. KindFits maps each
 * ControlNeed of FrontEndControlTable to the control kinds that can serve it. ClientOrigin turns a
 * window's size and its presentation height into the screen position of its client area, so
 * placement tests can compare controls against fixed screen rectangles.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "content_fixture.h"
#include "formats/bmp_tga.h"
#include "formats/text_formats.h"
#include "support/front_end_controls.h"

using formats::ControlKind;
using formats::LayoutControl;
using formats::LayoutWindow;

namespace {

// Tells whether a control's kind satisfies a need, and for two needs also its style or picture
// flag. Button accepts both plain and window-bar buttons, while StyleZeroButton accepts only a
// plain button whose style is 0. The final false is reached only by a need value outside the
// listed cases.
bool KindFits(ControlNeed need, const LayoutControl& c) {
    switch (need) {
        case ControlNeed::StyleZeroButton:
            return c.kind == ControlKind::kButton && c.style == 0;
        case ControlNeed::Button:
            return c.kind == ControlKind::kButton || c.kind == ControlKind::kWinButton;
        case ControlNeed::Picture:
            return c.kind == ControlKind::kStatic && c.hasPicture;
        case ControlNeed::Label:
            return c.kind == ControlKind::kStatic;
        case ControlNeed::Slider:
            return c.kind == ControlKind::kSlider;
        case ControlNeed::Anything:
            return true;
    }
    return false;
}

// A parse failure is recorded with EXPECT rather than ASSERT, so the calling test goes on with
// whatever windows were read, and the reader's error text is printed.
std::vector<LayoutWindow> Layout() {
    std::vector<LayoutWindow> windows;
    std::string error;
    EXPECT_TRUE(formats::ReadLayout(ReadGameText("Data/GUI/GUI.txt"), &windows, &error)) << error;
    return windows;
}

// Where a control lands on the 1024 x 768 screen when its dialog is presented
// centred at height y (or top-anchored when top is set).
struct Placed {
    float x, y;
};
// The window is centred horizontally on the 1024-wide screen. Vertically, at is a fraction of the
// 768 height that marks either the top edge or the centre. The 20 and 52 offsets are the left and
// top client margins of skin element 1. Example: a 600 x 400 window centred at 0.5 starts at x
// 212, y 184, so its client origin is (232, 236).
Placed ClientOrigin(const LayoutWindow& w, float at, bool top) {
    float x = 512.0f - float(w.w) / 2;
    float y = top ? at * 768 : at * 768 - float(w.h) / 2;
    return {x + 20, y + 52};
}

// Returns the first window with that name, or nullptr. The pointer stays valid only while the
// vector is unchanged.
const LayoutWindow* Find(const std::vector<LayoutWindow>& windows, const std::string& name) {
    for (const auto& w : windows)
        if (w.name == name) return &w;
    return nullptr;
}

const LayoutControl* FindControl(const LayoutWindow& w, const std::string& name) {
    for (const auto& c : w.controls)
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

// Every dialog and control name in FrontEndControlTable must exist in the layout with a fitting
// kind. ASSERT stops the test at the first missing name. The totals pin the table itself at 19
// distinct dialogs and 139 control entries, so adding a table entry means changing these counts.
TEST(GuiLayout, DefinesEveryDialogAndControlUnderItsNameAndKind) {
    const auto windows = Layout();
    std::set<std::string> expectedDialogs;
    size_t expectedControls = 0;
    for (const FrontEndControls& e : FrontEndControlTable()) {
        expectedDialogs.insert(e.dialog);
        const LayoutWindow* w = Find(windows, e.dialog);
        ASSERT_NE(w, nullptr) << e.dialog;
        for (const std::string& name : e.names) {
            ++expectedControls;
            const LayoutControl* c = FindControl(*w, name);
            ASSERT_NE(c, nullptr) << name << " missing from " << e.dialog;
            EXPECT_TRUE(KindFits(e.need, *c)) << name << " has the wrong kind";
        }
    }
    EXPECT_EQ(expectedDialogs.size(), 19u);
    EXPECT_EQ(expectedControls, 139u);
}

// Window and control names share one set and must all be distinct. Names must be shorter than 128
// characters and texts shorter than 256.
TEST(GuiLayout, StaysWithinTheGamesLimitsAndHasUniqueNames) {
    const auto windows = Layout();
    std::set<std::string> names;
    size_t widgets = 0;
    for (const auto& w : windows) {
        EXPECT_TRUE(names.insert(w.name).second) << "duplicate " << w.name;
        // Each window counts as a widget, as does each of its controls. So 10 windows with 24
        // controls each make exactly 250, the highest total allowed.
        ++widgets;
        for (const auto& c : w.controls) {
            EXPECT_TRUE(names.insert(c.name).second) << "duplicate " << c.name;
            EXPECT_LT(c.name.size(), 128u);
            EXPECT_LT(c.text.size(), 256u);
            ++widgets;
            if (c.kind == ControlKind::kStatic && c.hasPicture) {
                EXPECT_FALSE(c.picture.empty()) << c.name;
            }
        }
    }
    EXPECT_LE(widgets, 250u);
}

TEST(GuiLayout, PlacesEveryControlInsideItsWindowOnTheReferenceScreen) {
    for (const auto& w : Layout()) {
        EXPECT_LE(w.w, 1024) << w.name;
        EXPECT_LE(w.h, 768) << w.name;
        // The client area is the window minus 20 + 20 horizontal and 52 + 46 vertical margins,
        // which are the element-1 skin margins checked in GuiSkin.
        const int clientW = w.w - 40, clientH = w.h - 98;
        for (const auto& c : w.controls) {
            // Window-bar buttons sit outside the client area. They are checked only against the
            // full window width and a 35-pixel bar height.
            if (c.kind == ControlKind::kWinButton) {
                EXPECT_GE(c.x, 0) << c.name;
                EXPECT_LE(c.x + c.w, w.w) << c.name;
                EXPECT_LE(c.h, 35) << c.name << " is taller than the window-button bar";
                continue;
            }
            EXPECT_GE(c.x, 0) << c.name;
            EXPECT_GE(c.y, 0) << c.name;
            EXPECT_LE(c.x + c.w, clientW) << c.name;
            EXPECT_LE(c.y + c.h, clientH) << c.name;
            EXPECT_GE(c.h, 20) << c.name << " is too small for 0.03 text";
        }
    }
}

TEST(GuiLayout, LeavesThePreviewAndOkRectanglesWhereTheFrontEndDrawsThem) {
    const auto windows = Layout();
    // Slot n's OK box of the name entry: x 665..765, y 320 + 40n .. 346 + 40n.
    const LayoutWindow* players = Find(windows, "IDD_PlayerSelect");
    ASSERT_NE(players, nullptr);
    // IDD_PlayerSelect is presented centred at 0.585 of the screen height. Each OK button's
    // position plus that origin must land within one pixel of slot n's box. Example: slot 2's box
    // runs from y 400 to 426.
    const Placed p = ClientOrigin(*players, 0.585f, false);
    for (int n = 1; n <= 5; ++n) {
        const LayoutControl* ok = FindControl(*players, "IDPS_OkPL" + std::to_string(n));
        ASSERT_NE(ok, nullptr);
        EXPECT_NEAR(p.x + float(ok->x), 665, 1.0) << n;
        EXPECT_NEAR(p.x + float(ok->x + ok->w), 765, 1.0) << n;
        EXPECT_NEAR(p.y + float(ok->y), 320 + 40 * n, 1.0) << n;
        EXPECT_NEAR(p.y + float(ok->y + ok->h), 346 + 40 * n, 1.0) << n;
    }
    // No control of a preview dialog may cover the preview rectangle (411, 355.5, 207, 184).
    const struct {
        const char* dialog;
        float at;
        bool top;
    } previews[] = {{"IDD_CarSel", 0.645f, false},
                    {"IDD_TrackSel", 0.645f, false},
                    {"IDD_TourSel", 0.645f, false},
                    {"IDD_TourTrackSel", 0.355f, true}};
    for (const auto& pv : previews) {
        const LayoutWindow* w = Find(windows, pv.dialog);
        ASSERT_NE(w, nullptr);
        // The client area must start left of and above the preview and reach past its right edge,
        // 618 (411 + 207).
        const Placed o = ClientOrigin(*w, pv.at, pv.top);
        EXPECT_LE(o.x, 411) << pv.dialog;
        EXPECT_GE(o.x + float(w->w - 40), 618) << pv.dialog;
        EXPECT_LE(o.y, 355.5) << pv.dialog;
        for (const auto& c : w->controls) {
            // Bar buttons are skipped because they lie outside the client area. The overlap test
            // uses strict comparisons, so a control that only touches an edge of the preview,
            // which ends at y 539.5 (355.5 + 184), passes.
            if (c.kind == ControlKind::kWinButton) continue;
            const float x0 = o.x + float(c.x), y0 = o.y + float(c.y);
            const bool overlaps =
                x0 < 618 && x0 + float(c.w) > 411 && y0 < 539.5f && y0 + float(c.h) > 355.5f;
            EXPECT_FALSE(overlaps) << c.name << " covers the preview of " << pv.dialog;
        }
    }
}

// Only the first 16 elements are checked. Each type 0..3 must carry exactly SkinPieceCount(type)
// pieces. Each piece is a half-open rectangle [x0,x1) x [y0,y1) inside the atlas, and at least one
// of its pixels must have nonzero alpha.
TEST(GuiSkin, DefinesElementsZeroToFifteenWithPiecesInsideTheAtlas) {
    std::vector<formats::SkinElement> elements;
    std::string error;
    ASSERT_TRUE(formats::ReadSkin(ReadGameText("Data/Skin.txt"), &elements, &error)) << error;
    ASSERT_GE(elements.size(), 16u);
    formats::Image atlas;
    ASSERT_TRUE(formats::ReadTga(ReadGameFile("Texture/gui_skin.tga"), &atlas));
    ASSERT_EQ(atlas.width, 512);
    ASSERT_EQ(atlas.height, 512);
    for (size_t i = 0; i < 16; ++i) {
        const auto& e = elements[i];
        ASSERT_GE(e.type, 0) << i;
        ASSERT_LE(e.type, 3) << i;
        EXPECT_EQ(e.pieces.size(), size_t(formats::SkinPieceCount(e.type))) << i;
        for (const auto& p : e.pieces) {
            EXPECT_GE(p[0], 0);
            EXPECT_GE(p[1], 0);
            EXPECT_LE(p[2], 512);
            EXPECT_LE(p[3], 512);
            // ASSERT here stops the test before the pixel scan can run over an empty or inverted
            // rectangle.
            ASSERT_LT(p[0], p[2]) << i;
            ASSERT_LT(p[1], p[3]) << i;
            int visible = 0;
            for (int y = p[1]; y < p[3]; ++y)
                for (int x = p[0]; x < p[2]; ++x) visible += atlas.At(x, y)[3] > 0;
            EXPECT_GT(visible, 0) << "element " << i << " has an empty piece";
        }
    }
    // Element 1's margins are every window's client margins.
    EXPECT_EQ(elements[1].margins, (std::array<int, 4>{20, 52, 20, 46}));
}

// Font.tga is a 16-column grid of 32 x 32 cells starting with the space: cell i holds character 32
// + i, at column i % 16 and row i / 16. Example: 'A' is cell 33, in column 1 and row 2, so its
// cell starts at (32, 64). Ink counts pixels with alpha above 128.
TEST(GuiFont, AtlasHasAGlyphInEveryPrintableCellAndWidthsFitTheCells) {
    formats::Image font;
    ASSERT_TRUE(formats::ReadTga(ReadGameFile("Data/GUI/Font.tga"), &font));
    ASSERT_EQ(font.width, 512);
    ASSERT_EQ(font.height, 256);
    std::array<int, 128> widths{};
    ASSERT_TRUE(formats::ReadFontWidths(ReadGameText("Data/GUI/FontWidth.ini"), &widths));
    for (int i = 0; i < 95; ++i) {
        int ink = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ink += font.At((i % 16) * 32 + x, (i / 16) * 32 + y)[3] > 128;
        if (i == 0) {
            EXPECT_EQ(ink, 0) << "the space must be empty";
        } else {
            EXPECT_GT(ink, 0) << "glyph for '" << char(32 + i) << "'";
        }
        // The width table is indexed like the cells. A width plus 2 must fit the 32-pixel cell and
        // be at least 4.
        const int stored = std::min(widths[size_t(i)] + 2, 32);
        EXPECT_GE(stored, 4) << char(32 + i);
        EXPECT_LE(widths[size_t(i)] + 2, 32) << char(32 + i);
    }
    // An ordering check on the table: 'W' must be stored wider than 'i'.
    EXPECT_GT(widths['W' - 32], widths['i' - 32]);
}

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "content_fixture.h"
#include "formats/bmp_tga.h"
#include "formats/text_formats.h"

using formats::ControlKind;
using formats::LayoutControl;
using formats::LayoutWindow;

namespace {

// Kinds the front end relies on: B0 = Button style 0, B = any Button or a
// WinButton, P = Static with a picture, L = Static, S = Slider, A = anything.
enum class Kind { B0, B, P, L, S, A };

struct Expected {
    const char* dialog;
    Kind kind;
    std::vector<std::string> names;
};

std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

const std::vector<Expected>& Inventory() {
    static const std::vector<Expected> inventory = {
        {"IDD_Splash", Kind::P, {"IDSP_SS", "IDSP_Splash"}},
        {"IDD_Splash", Kind::A, {"IDSP_Anykey"}},
        {"IDD_Main",
         Kind::B0,
         {"IDM_Start", "IDM_Options", "IDM_Credits", "IDM_Help", "IDM_TopScores", "IDM_Exit"}},
        {"IDD_Main", Kind::P, {"IDM_ScreenShot", "IDM_ScreenShot2"}},
        {"IDD_PlayerSelect", Kind::B0, Numbered("IDPS_PLSEL", 1, 5)},
        {"IDD_PlayerSelect", Kind::B0, Numbered("IDPS_DelPL", 1, 5)},
        {"IDD_PlayerSelect", Kind::B, {"IDPS_Back"}},
        {"IDD_PlayerSelect", Kind::A, Numbered("IDPS_OkPL", 1, 5)},
        {"IDD_DelProfile", Kind::B0, {"IDDP_Yes", "IDDP_No"}},
        {"IDD_GameSelect", Kind::B0, {"IDGS_Quick", "IDGS_Tour", "IDGS_Main", "IDGS_Exit"}},
        {"IDD_GameSelect", Kind::A, {"IDGS_User"}},
        {"IDD_GameSelect", Kind::P, {"IDGS_ScreenShot", "IDGS_ScreenShot2"}},
        {"IDD_CarSel", Kind::B, {"IDCS_PrevCar", "IDCS_NextCar", "IDCS_Cont", "IDCS_Back"}},
        {"IDD_CarSel", Kind::B0, {"IDCS_CarName"}},
        {"IDD_CarSel",
         Kind::S,
         {"IDCS_SLCarSpeed", "IDCS_SLCarAccel", "IDCS_SLCarHandle", "IDCS_SLCarMass"}},
        {"IDD_TrackSel", Kind::B, {"IDTS_PrevTrack", "IDTS_NextTrack", "IDTS_Cont", "IDTS_Back"}},
        {"IDD_TrackSel",
         Kind::B0,
         {"IDTS_TrackName", "IDTS_Direction", "IDTS_LapsNum", "IDTS_AINum", "IDTS_AIStr"}},
        {"IDD_TourSel", Kind::B, {"IDTSL_PrevTour", "IDTSL_NextTour", "IDTSL_Cont", "IDTSL_Back"}},
        {"IDD_TourSel", Kind::B0, {"IDTSL_TourName"}},
        {"IDD_TourSel", Kind::A, {"IDTSL_TourLaps", "IDTSL_TourTracks", "IDTSL_TourDif"}},
        {"IDD_SelTourDifficulty", Kind::B0, {"IDSTD_Normal", "IDSTD_Harcore"}},
        {"IDD_SelTourDifficulty", Kind::B, {"IDSTD_Back"}},
        {"IDD_ContTour", Kind::B0, {"IDCT_Cont", "IDCT_New"}},
        {"IDD_ContTour", Kind::B, {"IDCT_Back"}},
        {"IDD_TourTrackSel",
         Kind::B,
         {"IDTTS_PrevTrack", "IDTTS_NextTrack", "IDTTS_Cont", "IDTTS_Back"}},
        {"IDD_TourTrackSel", Kind::B0, {"IDTTS_TrackName"}},
        {"IDD_TourTrackSel", Kind::L, Numbered("IDTTS_PlName", 1, 4)},
        {"IDD_TourTrackSel", Kind::L, Numbered("IDTTS_PlScore", 1, 4)},
        {"IDD_TourStat", Kind::A, {"IDTST_Label1", "IDTST_Label2"}},
        {"IDD_TourStat", Kind::L, Numbered("IDTST_PlName", 1, 4)},
        {"IDD_TourStat", Kind::L, Numbered("IDTST_PlScore", 1, 4)},
        {"IDD_TourStat", Kind::B, {"IDTST_Ok"}},
        {"IDD_Message", Kind::A, {"IDM_Label1", "IDM_Label2"}},
        {"IDD_Message", Kind::B, {"IDM_Ok"}},
        {"IDD_TopScores", Kind::B, {"IDTPS_PrevTrack", "IDTPS_NextTrack", "IDTPS_Back"}},
        {"IDD_TopScores", Kind::B0, {"IDTPS_TrackName"}},
        {"IDD_TopScores", Kind::A, Numbered("IDTPS_PlName", 1, 10)},
        {"IDD_TopScores", Kind::A, Numbered("IDTPS_PlTime", 1, 10)},
        {"IDD_Options",
         Kind::B0,
         {"IDO_Resolution", "IDO_Fullscreen", "IDO_GraphicDet", "IDO_Brightness", "IDO_Sound",
          "IDO_Music"}},
        {"IDD_Options", Kind::S, {"IDO_TrGrDet", "IDO_TrBright", "IDO_TrSound", "IDO_TrMusic"}},
        {"IDD_Options", Kind::B, {"IDO_Apply", "IDO_Back"}},
        {"IDD_Help", Kind::B, {"IDH_Back"}},
        {"IDD_Credits", Kind::B, {"IDC_Back"}},
        {"IDD_Credits", Kind::P, {"IDC_Static0"}},
        {"IDD_QuitMenu", Kind::B, {"IDQM_Yes", "IDQM_No"}},
        {"IDD_GameMenu", Kind::B0, {"IDGM_Resume", "IDGM_Restart", "IDGM_Back"}},
    };
    return inventory;
}

bool KindFits(Kind kind, const LayoutControl& c) {
    switch (kind) {
        case Kind::B0:
            return c.kind == ControlKind::kButton && c.style == 0;
        case Kind::B:
            return c.kind == ControlKind::kButton || c.kind == ControlKind::kWinButton;
        case Kind::P:
            return c.kind == ControlKind::kStatic && c.hasPicture;
        case Kind::L:
            return c.kind == ControlKind::kStatic;
        case Kind::S:
            return c.kind == ControlKind::kSlider;
        case Kind::A:
            return true;
    }
    return false;
}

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
Placed ClientOrigin(const LayoutWindow& w, float at, bool top) {
    float x = 512.0f - float(w.w) / 2;
    float y = top ? at * 768 : at * 768 - float(w.h) / 2;
    return {x + 20, y + 52};
}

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

TEST(GuiLayout, DefinesEveryDialogAndControlUnderItsNameAndKind) {
    const auto windows = Layout();
    std::set<std::string> expectedDialogs;
    size_t expectedControls = 0;
    for (const Expected& e : Inventory()) {
        expectedDialogs.insert(e.dialog);
        const LayoutWindow* w = Find(windows, e.dialog);
        ASSERT_NE(w, nullptr) << e.dialog;
        for (const std::string& name : e.names) {
            ++expectedControls;
            const LayoutControl* c = FindControl(*w, name);
            ASSERT_NE(c, nullptr) << name << " missing from " << e.dialog;
            EXPECT_TRUE(KindFits(e.kind, *c)) << name << " has the wrong kind";
        }
    }
    EXPECT_EQ(expectedDialogs.size(), 19u);
    EXPECT_EQ(expectedControls, 139u);
}

TEST(GuiLayout, StaysWithinTheGamesLimitsAndHasUniqueNames) {
    const auto windows = Layout();
    std::set<std::string> names;
    size_t widgets = 0;
    for (const auto& w : windows) {
        EXPECT_TRUE(names.insert(w.name).second) << "duplicate " << w.name;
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
        const int clientW = w.w - 40, clientH = w.h - 98;
        for (const auto& c : w.controls) {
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
        const Placed o = ClientOrigin(*w, pv.at, pv.top);
        EXPECT_LE(o.x, 411) << pv.dialog;
        EXPECT_GE(o.x + float(w->w - 40), 618) << pv.dialog;
        EXPECT_LE(o.y, 355.5) << pv.dialog;
        for (const auto& c : w->controls) {
            if (c.kind == ControlKind::kWinButton) continue;
            const float x0 = o.x + float(c.x), y0 = o.y + float(c.y);
            const bool overlaps =
                x0 < 618 && x0 + float(c.w) > 411 && y0 < 539.5f && y0 + float(c.h) > 355.5f;
            EXPECT_FALSE(overlaps) << c.name << " covers the preview of " << pv.dialog;
        }
    }
}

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
        const int stored = std::min(widths[size_t(i)] + 2, 32);
        EXPECT_GE(stored, 4) << char(32 + i);
        EXPECT_LE(widths[size_t(i)] + 2, 32) << char(32 + i);
    }
    EXPECT_GT(widths['W' - 32], widths['i' - 32]);
}

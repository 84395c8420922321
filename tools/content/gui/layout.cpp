/*
 * Describes every screen of the game's menu interface as LayoutWindow records. BuildLayout calls
 * one builder function per screen and returns the twenty windows in a fixed order. Each builder
 * creates a Dialog, which centres the window on a 1024 x 768 screen. It then adds controls through
 * helpers that fill the shared fields via Base and set the kind-specific extras, and copies the
 * finished window out with Take. Control positions are client coordinates, except bar buttons,
 * whose x counts from the window's left edge. The selection dialogs share the preview constants,
 * so their arrows and name buttons line up around the same rectangle.
 */
#include <string>

#include "gui/gui.h"

namespace content {
namespace {

using formats::ControlKind;
using formats::LayoutControl;
using formats::LayoutWindow;

// Reference screen that every Dialog centres on; Splash and the full-screen menus also use it as
// their window size.
constexpr int kScreenW = 1024, kScreenH = 768;
// Default button height, also used for the left-aligned setting rows in TrackSel and Options.
constexpr int kRowH = 36;

// Builds one window; the helpers place controls in client coordinates.
class Dialog {
public:
    // Centres with integer division: a 600 x 380 dialog lands at x (1024 - 600) / 2 = 212, y (768
    // - 380) / 2 = 194, and an 860 x 420 one at 82, 174. A window wider or taller than the screen
    // gets a negative origin.
    Dialog(const std::string& name, int w, int h, const std::string& caption) {
        win_.name = name;
        win_.x = (kScreenW - w) / 2;
        win_.y = (kScreenH - h) / 2;
        win_.w = w;
        win_.h = h;
        win_.caption = caption;
    }
    // Window size less the frame margins from gui.h; layouts that span or mirror across the client
    // area compute from these, so changing the margins reflows them but not controls placed at
    // fixed numbers.
    int ClientW() const { return win_.w - kClientLeft - kClientRight; }
    int ClientH() const { return win_.h - kClientTop - kClientBottom; }

    // Defaults give kRowH-high buttons with centred text; TrackSel and Options pass centred false
    // for left-aligned setting rows.
    void Button(const std::string& name, int x, int y, int w, const std::string& text,
                int style = 0, int h = kRowH, bool centred = true) {
        LayoutControl c = Base(ControlKind::kButton, name, x, y, w, h, text);
        c.centred = centred;
        c.style = style;
        win_.controls.push_back(c);
    }
    // Graphic arrow buttons: style 1 points left, style 2 right.
    void Arrow(const std::string& name, int x, int y, bool right) {
        // Fixed 48 x 48, the size of the arrow cells the skin paints, with no text; style 2 when
        // right is set, 1 otherwise.
        Button(name, x, y, 48, "", right ? 2 : 1, 48);
    }
    void Label(const std::string& name, int x, int y, int w, const std::string& text,
               bool centred = false, bool framed = false, int h = 30) {
        // Labels default to 30 high, left-aligned and unframed; the PlayerSelect OK boxes use the
        // framed, centred, 26-high variant.
        LayoutControl c = Base(ControlKind::kStatic, name, x, y, w, h, text);
        c.centred = centred;
        c.framed = framed;
        win_.controls.push_back(c);
    }
    void Picture(const std::string& name, int x, int y, int w, int h, const std::string& file) {
        // Pictures are static controls marked by hasPicture, always with empty text.
        LayoutControl c = Base(ControlKind::kStatic, name, x, y, w, h, "");
        c.hasPicture = true;
        c.picture = file;
        win_.controls.push_back(c);
    }
    void Slider(const std::string& name, int x, int y, int w) {
        win_.controls.push_back(Base(ControlKind::kSlider, name, x, y, w, 22, ""));
    }
    // Window buttons sit in the bottom bar; x is from the window's left edge.
    void BarButton(const std::string& name, int x, int w, const std::string& text) {
        // Every bar button gets y 0 and height 34; only its x and width vary.
        win_.controls.push_back(Base(ControlKind::kWinButton, name, x, 0, w, 34, text));
    }
    // Two bar buttons at the right end of the bar.
    void BarPair(const std::string& first, const std::string& firstText, const std::string& second,
                 const std::string& secondText) {
        // For an 860-wide window the pair sits at x 560..690 and 700..830, 10 apart and 30 clear
        // of the right edge; both follow the window width.
        BarButton(first, win_.w - 300, 130, firstText);
        BarButton(second, win_.w - 160, 130, secondText);
    }
    // Returns a copy of the window; every builder calls it once, as its last step.
    LayoutWindow Take() { return win_; }

private:
    // Fills only the fields all controls share; callers set centred, framed, style and picture
    // afterwards, and anything else keeps LayoutControl's defaults.
    static LayoutControl Base(ControlKind kind, const std::string& name, int x, int y, int w, int h,
                              const std::string& text) {
        LayoutControl c;
        c.kind = kind;
        c.name = name;
        c.x = x;
        c.y = y;
        c.w = w;
        c.h = h;
        c.text = text;
        return c;
    }
    LayoutWindow win_;
};

// The preview rectangle (411, 355.5, 207, 184) lands in the client area of the
// 860 x 420 selection dialogs, presented centred at 0.645, at x 309, y 18.5.
constexpr int kWideW = 860, kWideH = 420;
// kPreviewY keeps only the whole part of 18.5.
constexpr int kPreviewX = 309, kPreviewY = 18, kPreviewW = 207, kPreviewH = 184;

LayoutWindow Splash() {
    // A screen-sized window has origin 0, 0; the splash has no caption.
    Dialog d("IDD_Splash", kScreenW, kScreenH, "");
    // The same values ClientW and ClientH would give; the first picture covers the whole client
    // area.
    const int cw = kScreenW - kClientLeft - kClientRight,
              ch = kScreenH - kClientTop - kClientBottom;
    d.Picture("IDSP_SS", 0, 0, cw, ch, "none");
    // Centred by half the spare width; the prompt below is centred the same way and sits 90 above
    // the client bottom.
    d.Picture("IDSP_Splash", (cw - 640) / 2, 120, 640, 320, "splash.tga");
    d.Label("IDSP_Anykey", (cw - 400) / 2, ch - 90, 400, "Press any key to start", true);
    return d.Take();
}

LayoutWindow MainMenu() {
    Dialog d("IDD_Main", kScreenW, kScreenH, "Dunmarrow");
    const char* names[6] = {"IDM_Start", "IDM_Options",   "IDM_Credits",
                            "IDM_Help",  "IDM_TopScores", "IDM_Exit"};
    const char* texts[6] = {"Start", "Options", "Credits", "Help", "Top Racers", "Exit"};
    // Six 44-high buttons 62 apart, y 150 to 460, leaving 18-pixel gaps; names[i] and texts[i]
    // must stay in step.
    for (int i = 0; i < 6; ++i) d.Button(names[i], 40, 150 + i * 62, 300, texts[i], 0, 44);
    // Both screenshot pictures occupy the same 560 x 420 rectangle right of the button column.
    d.Picture("IDM_ScreenShot", 390, 90, 560, 420, "none");
    d.Picture("IDM_ScreenShot2", 390, 90, 560, 420, "none");
    d.Label("IDM_Tagline", 390, 530, 560, "Off-road racing on open country", true);
    return d.Take();
}

LayoutWindow PlayerSelect() {
    // Centred at 0.585: the client origin lands at y 311.28, so slot n's OK box
    // is at client y 8.72 + 40n, matching the fixed boxes x 665..765,
    // y 320 + 40n .. 346 + 40n the name entry tests.
    Dialog d("IDD_PlayerSelect", 600, 380, "Choose Player");
    d.Label("IDPS_Title", 10, 8, 400, "Pick a profile or create a new one");
    for (int n = 1; n <= 5; ++n) {
        // Slot 1 gives y 49 and slot 5 gives y 209; the 30-high buttons start 2 higher, so the
        // 26-high OK box at y lies within each row.
        const int y = 9 + 40 * n;
        d.Button("IDPS_PLSEL" + std::to_string(n), 10, y - 2, 300, "New Player", 0, 30, false);
        d.Button("IDPS_DelPL" + std::to_string(n), 320, y - 2, 100, "Delete", 0, 30);
        d.Label("IDPS_OkPL" + std::to_string(n), 433, y, 100, "OK", true, true, 26);
    }
    d.BarButton("IDPS_Back", 440, 130, "Back");
    return d.Take();
}

LayoutWindow DelProfile() {
    Dialog d("IDD_DelProfile", 480, 220, "Delete Profile");
    // Spans the full client width so its centred text is centred in the dialog.
    d.Label("IDDP_Question", 0, 10, d.ClientW(), "Delete this player for good?", true);
    d.Button("IDDP_Yes", 50, 60, 150, "Yes");
    // Mirrors Yes: Yes starts 50 from the left, and ClientW - 200 plus the 150 width leaves 50 on
    // the right.
    d.Button("IDDP_No", d.ClientW() - 200, 60, 150, "No");
    return d.Take();
}

LayoutWindow GameSelect() {
    Dialog d("IDD_GameSelect", kScreenW, kScreenH, "Dunmarrow");
    d.Label("IDGS_User", 40, 80, 300, "Player", true, true, 40);
    const char* names[4] = {"IDGS_Quick", "IDGS_Tour", "IDGS_Main", "IDGS_Exit"};
    const char* texts[4] = {"Quick Race", "Tournament", "Main Menu", "Exit"};
    // Same column as MainMenu, but starting at 180 so the buttons clear the player label at
    // 80..120.
    for (int i = 0; i < 4; ++i) d.Button(names[i], 40, 180 + i * 62, 300, texts[i], 0, 44);
    d.Picture("IDGS_ScreenShot", 390, 90, 560, 420, "none");
    d.Picture("IDGS_ScreenShot2", 390, 90, 560, 420, "none");
    return d.Take();
}

void PrevNext(Dialog& d, const std::string& prev, const std::string& next) {
    d.Arrow(prev, kPreviewX - 62, kPreviewY + kPreviewH / 2 - 24, false);
    d.Arrow(next, kPreviewX + kPreviewW + 14, kPreviewY + kPreviewH / 2 - 24, true);
}

LayoutWindow CarSel() {
    Dialog d("IDD_CarSel", kWideW, kWideH, "Choose Your Car");
    PrevNext(d, "IDCS_PrevCar", "IDCS_NextCar");
    // Name button at x 263 and y 210, 8 below the preview; at 300 wide it overhangs the preview by
    // 46 on the left and 47 on the right.
    d.Button("IDCS_CarName", kPreviewX - 46, kPreviewY + kPreviewH + 8, 300, "Car");
    const char* labels[4] = {"Top speed", "Acceleration", "Handling", "Weight"};
    const char* sliders[4] = {"IDCS_SLCarSpeed", "IDCS_SLCarAccel", "IDCS_SLCarHandle",
                              "IDCS_SLCarMass"};
    for (int i = 0; i < 4; ++i) {
        // Two-column grid: i % 2 picks x 10 or 420, and i / 2 picks y 262 or 292. Each label
        // starts 4 above its 22-high slider, which sits 160 to the right, at 170..390 or 580..800.
        const int x = (i % 2) * 410 + 10, y = 262 + (i / 2) * 30;
        d.Label("IDCS_Label" + std::to_string(i + 1), x, y - 4, 150, labels[i]);
        d.Slider(sliders[i], x + 160, y, 220);
    }
    d.BarPair("IDCS_Cont", "Continue", "IDCS_Back", "Back");
    return d.Take();
}

LayoutWindow TrackSel() {
    Dialog d("IDD_TrackSel", kWideW, kWideH, "Choose a Track");
    PrevNext(d, "IDTS_PrevTrack", "IDTS_NextTrack");
    d.Button("IDTS_TrackName", kPreviewX - 46, kPreviewY + kPreviewH + 8, 300, "Track");
    const char* names[4] = {"IDTS_Direction", "IDTS_LapsNum", "IDTS_AINum", "IDTS_AIStr"};
    const char* texts[4] = {"Direction: Forward", "Num of Laps: 2", "Opponents:  3",
                            "Difficulty: Easy"};
    for (int i = 0; i < 4; ++i)
        d.Button(names[i], 590, 10 + i * 48, 230, texts[i], 0, kRowH, false);
    d.Label("IDTS_Hint", 10, 270, 800, "Left and right arrows change the focused setting", true);
    d.BarPair("IDTS_Cont", "Race!", "IDTS_Back", "Back");
    return d.Take();
}

LayoutWindow TourSel() {
    Dialog d("IDD_TourSel", kWideW, kWideH, "Tournaments");
    PrevNext(d, "IDTSL_PrevTour", "IDTSL_NextTour");
    d.Button("IDTSL_TourName", kPreviewX - 46, kPreviewY + kPreviewH + 8, 300, "Tournament");
    // Three labels 40 apart in the same right-hand column as TrackSel's settings.
    d.Label("IDTSL_TourLaps", 590, 20, 230, "Number of Laps: 2");
    d.Label("IDTSL_TourTracks", 590, 60, 230, "Tracks: 3");
    d.Label("IDTSL_TourDif", 590, 100, 230, "Difficulty: Easy");
    d.BarPair("IDTSL_Cont", "Continue", "IDTSL_Back", "Back");
    return d.Take();
}

LayoutWindow TwoChoice(const std::string& name, const std::string& caption,
                       const std::string& question, const std::string& a, const std::string& aText,
                       const std::string& b, const std::string& bText, const std::string& back) {
    // A 480 x 260 window, centred at x 272, y 254.
    Dialog d(name, 480, 260, caption);
    d.Label(name + "_Question", 0, 6, d.ClientW(), question, true);
    // Both choices span the client width less 60 on each side and sit 50 apart.
    d.Button(a, 60, 50, d.ClientW() - 120, aText);
    d.Button(b, 60, 100, d.ClientW() - 120, bText);
    // An empty back name leaves out the bar button; both calls in BuildLayout pass one.
    if (!back.empty()) d.BarButton(back, 330, 130, "Back");
    return d.Take();
}

// Four rows 32 apart, each a 180-wide name with a 60-wide score 10 to its right; prefix keeps
// control names unique per dialog.
void Standings(Dialog& d, const std::string& prefix, int x, int y) {
    for (int i = 1; i <= 4; ++i) {
        d.Label(prefix + "PlName" + std::to_string(i), x, y + (i - 1) * 32, 180, "Player");
        d.Label(prefix + "PlScore" + std::to_string(i), x + 190, y + (i - 1) * 32, 60, "0");
    }
}

LayoutWindow TourTrackSel() {
    // Top-anchored at 0.355: the client origin is at y 324.64, so the preview
    // rectangle's top (355.5) is at client y 31.
    Dialog d("IDD_TourTrackSel", kWideW, 380, "Next Race");
    // Arrow tops at 31 + 92 - 24 = 99 and the name button at 31 + 184 + 6 = 221, the same offsets
    // PrevNext and the other selection dialogs use.
    d.Arrow("IDTTS_PrevTrack", kPreviewX - 62, 31 + kPreviewH / 2 - 24, false);
    d.Arrow("IDTTS_NextTrack", kPreviewX + kPreviewW + 14, 31 + kPreviewH / 2 - 24, true);
    d.Button("IDTTS_TrackName", kPreviewX - 46, 31 + kPreviewH + 6, 300, "Track");
    // Header at the top of the right column; Standings starts its rows 36 below it.
    d.Label("IDTTS_Points", 570, 0, 250, "Points", false);
    Standings(d, "IDTTS_", 570, 36);
    d.BarPair("IDTTS_Cont", "Race!", "IDTTS_Back", "Back");
    return d.Take();
}

LayoutWindow TourStat() {
    Dialog d("IDD_TourStat", 600, 380, "Tournament Standings");
    d.Label("IDTST_Label1", 0, 4, d.ClientW(), "Congratulations!", true);
    d.Label("IDTST_Label2", 0, 38, d.ClientW(), "You won the tournament!", true);
    // Names at 150..330 and scores at 340..400.
    Standings(d, "IDTST_", 150, 90);
    d.BarButton("IDTST_Ok", 235, 130, "OK");
    return d.Take();
}

LayoutWindow Message() {
    Dialog d("IDD_Message", 640, 240, "Message");
    d.Label("IDM_Label1", 0, 20, d.ClientW(), "Congratulations!", true);
    d.Label("IDM_Label2", 0, 70, d.ClientW(), "", true);
    d.BarButton("IDM_Ok", 255, 130, "OK");
    return d.Take();
}

LayoutWindow TopScores() {
    // Top-anchored at 0.355 with x 82: the map (204, 375.5) is at client x 102, y 51.
    Dialog d("IDD_TopScores", kWideW, 420, "Top Racers");
    // The arrows, at 40..88 and 316..364, flank the 220-wide name button at 92..312.
    d.Arrow("IDTPS_PrevTrack", 40, 0, false);
    d.Arrow("IDTPS_NextTrack", 316, 0, true);
    d.Button("IDTPS_TrackName", 92, 6, 220, "Track");
    d.Label("IDTPS_HeadName", 400, 0, 250, "Name");
    d.Label("IDTPS_HeadTime", 680, 0, 120, "Lap");
    for (int p = 1; p <= 10; ++p) {
        // Ten rows 27 apart, from y 33 to 276, under the headers at 0, in the headers' columns.
        d.Label("IDTPS_PlName" + std::to_string(p), 400, 6 + p * 27, 270, "-");
        d.Label("IDTPS_PlTime" + std::to_string(p), 680, 6 + p * 27, 120, "00:00:0");
    }
    // kWideW - 160 gives the same right-hand slot as the second BarPair button.
    d.BarButton("IDTPS_Back", kWideW - 160, 130, "Back");
    return d.Take();
}

LayoutWindow Options() {
    Dialog d("IDD_Options", 680, 420, "Options");
    const char* buttons[6] = {"IDO_Resolution", "IDO_Fullscreen", "IDO_GraphicDet",
                              "IDO_Brightness", "IDO_Sound",      "IDO_Music"};
    const char* texts[6] = {"Resolution", "Fullscreen",   "Graphic Detail",
                            "Brightness", "Sound Volume", "Music Volume"};
    const char* sliders[6] = {"", "", "IDO_TrGrDet", "IDO_TrBright", "IDO_TrSound", "IDO_TrMusic"};
    for (int i = 0; i < 6; ++i) {
        // Rows 50 apart, from 8 to 258; sliders sit 7 lower, which centres a 22-high slider on a
        // 36-high button.
        const int y = 8 + i * 50;
        // The first two rows have no slider, so their buttons run to ClientW - 20; the others stop
        // at 300, and their slider spans from 330 to 20 short of the client's right.
        d.Button(buttons[i], 10, y, i < 2 ? d.ClientW() - 20 : 300, texts[i], 0, kRowH, false);
        if (sliders[i][0]) d.Slider(sliders[i], 330, y + 7, d.ClientW() - 350);
    }
    d.BarPair("IDO_Apply", "Apply", "IDO_Back", "Back");
    return d.Take();
}

LayoutWindow Help() {
    Dialog d("IDD_Help", 800, 400, "Help");
    // One instruction a line: the layout reader folds runs of blanks into one,
    // so two instructions cannot share a line by spacing them apart.
    const char* lines[] = {
        "Arrow keys: steer, accelerate and brake",
        "R: put the car back on the road",
        "C: change the camera",
        "Esc: pause the race",
        "Drive through the bubbles on the road for bonuses:",
        "Acceleration, Slow Down, Ghost Car and Slow Motion",
        "Win tournaments to unlock new cars and tracks",
    };
    // The bound must match the seven entries of lines; rows are 36 apart with 20-pixel side
    // margins.
    for (int i = 0; i < 7; ++i)
        d.Label("IDH_Line" + std::to_string(i + 1), 20, 8 + i * 36, d.ClientW() - 40, lines[i]);
    // 800 - 160 repeats the window width to right-align the back button.
    d.BarButton("IDH_Back", 800 - 160, 130, "Back");
    return d.Take();
}

LayoutWindow Credits() {
    Dialog d("IDD_Credits", 680, 420, "Credits");
    d.Picture("IDC_Static0", 10, 10, 150, 300, "none");
    const char* lines[] = {"Dunmarrow",
                           "Game code: the Dunmarrow team",
                           "Cars, tracks and pictures:",
                           "made by our own content tool",
                           "Music: composed by the tool",
                           "Font: DejaVu Sans",
                           "Thanks for playing!"};
    for (int i = 0; i < 7; ++i)
        d.Label("IDC_Line" + std::to_string(i + 1), 190, 14 + i * 40, 440, lines[i], true);
    d.BarButton("IDC_Back", 680 - 160, 130, "Back");
    return d.Take();
}

LayoutWindow QuitMenu() {
    Dialog d("IDD_QuitMenu", 440, 200, "Quit");
    d.Label("IDQM_Question", 0, 6, d.ClientW(), "Do you really want to quit?", true);
    d.Button("IDQM_Yes", 40, 52, 150, "Yes");
    // Mirrors Yes, 40 in from each side.
    d.Button("IDQM_No", d.ClientW() - 190, 52, 150, "No");
    return d.Take();
}

LayoutWindow GameMenu() {
    Dialog d("IDD_GameMenu", 400, 280, "Paused");
    // Three full-width buttons 52 apart, with 30-pixel margins.
    d.Button("IDGM_Resume", 30, 10, d.ClientW() - 60, "Resume");
    d.Button("IDGM_Restart", 30, 62, d.ClientW() - 60, "Restart");
    d.Button("IDGM_Back", 30, 114, d.ClientW() - 60, "Leave Race");
    return d.Take();
}

LayoutWindow Results() {
    // The table after a race: one row per car, the record line, and in a
    // tournament the race's points and the standings.
    Dialog d("IDD_Results", 900, 520, "Race Results");
    d.Label("IDR_Title", 0, 0, d.ClientW(), "Race Results", true);
    struct Column {
        const char* prefix;
        const char* head;
        int x, w;
    };
    // Columns run left to right with 6-pixel gaps (0..70, 76..296, ..., 750..860). Each prefix
    // names both the header, as in IDR_HeadPlace, and the rows, as in IDR_Place1.
    const Column columns[6] = {{"Place", "Place", 0, 70},      {"Name", "Name", 76, 220},
                               {"Car", "Car", 302, 170},       {"Time", "Race Time", 478, 130},
                               {"Best", "Best Lap", 614, 130}, {"Points", "Points", 750, 110}};
    for (const Column& c : columns) {
        d.Label(std::string("IDR_Head") + c.prefix, c.x, 36, c.w, c.head);
        // Four result rows 32 apart below the header, y 68 to 164.
        for (int row = 1; row <= 4; ++row)
            d.Label(std::string("IDR_") + c.prefix + std::to_string(row), c.x, 36 + row * 32, c.w,
                    "-");
    }
    // Full-width line created with empty text, below the last result row (164 + 30 = 194).
    d.Label("IDR_Record", 0, 206, d.ClientW(), "", true);
    d.Label("IDR_StandHead", 250, 244, 300, "Standings");
    // Standings rows at 276..372, under their header at 244.
    for (int row = 1; row <= 4; ++row) {
        d.Label("IDR_StName" + std::to_string(row), 250, 244 + row * 32, 260, "Player");
        d.Label("IDR_StScore" + std::to_string(row), 520, 244 + row * 32, 80, "0");
    }
    d.BarButton("IDR_Continue", 900 - 160, 130, "Continue");
    return d.Take();
}

}  // namespace

// The returned order is the order of this list; each builder is called once, and TwoChoice twice
// with different names and texts.
std::vector<LayoutWindow> BuildLayout() {
    return {Splash(),
            MainMenu(),
            PlayerSelect(),
            DelProfile(),
            GameSelect(),
            CarSel(),
            TrackSel(),
            TourSel(),
            TwoChoice("IDD_SelTourDifficulty", "Difficulty", "How hard should it be?",
                      "IDSTD_Normal", "Normal", "IDSTD_Harcore", "Hardcore", "IDSTD_Back"),
            TwoChoice("IDD_ContTour", "Tournament", "A tournament is running", "IDCT_Cont",
                      "Continue Tournament", "IDCT_New", "New Tournament", "IDCT_Back"),
            TourTrackSel(),
            TourStat(),
            Message(),
            TopScores(),
            Options(),
            Help(),
            Credits(),
            QuitMenu(),
            GameMenu(),
            Results()};
}

}  // namespace content

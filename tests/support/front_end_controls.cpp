/*
 * Builds the table of menu controls the front end needs, grouped by dialog and by the kind each
 * control must be, e.g. a style-0 button, a slider, a picture or a label. Each row names a dialog,
 * a need and the controls that share it, so one dialog usually spans several rows. Numbered spells
 * out runs of controls that differ only by a trailing number. The table is built on the first call
 * and the same vector is handed back after that.
 */
#include "support/front_end_controls.h"

namespace {

// The range is inclusive at both ends: ("IDPS_PLSEL", 1, 5) gives IDPS_PLSEL1 to IDPS_PLSEL5, five
// names; a start above the end gives an empty list.
std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

}  // namespace

// A button the menus answer on a click must be of style 0, as a click there
// also counts Enter.
const std::vector<FrontEndControls>& FrontEndControlTable() {
    using Need = ControlNeed;
    // The static is built once, on the first call, and C++ makes that first build safe when
    // several threads call at the same time.
    static const std::vector<FrontEndControls> table = {
        {"IDD_Splash", Need::Picture, {"IDSP_SS", "IDSP_Splash"}},
        {"IDD_Splash", Need::Anything, {"IDSP_Anykey"}},
        {"IDD_Main",
         Need::StyleZeroButton,
         {"IDM_Start", "IDM_Options", "IDM_Credits", "IDM_Help", "IDM_TopScores", "IDM_Exit"}},
        {"IDD_Main", Need::Picture, {"IDM_ScreenShot", "IDM_ScreenShot2"}},
        {"IDD_PlayerSelect", Need::StyleZeroButton, Numbered("IDPS_PLSEL", 1, 5)},
        {"IDD_PlayerSelect", Need::StyleZeroButton, Numbered("IDPS_DelPL", 1, 5)},
        {"IDD_PlayerSelect", Need::Button, {"IDPS_Back"}},
        {"IDD_PlayerSelect", Need::Anything, Numbered("IDPS_OkPL", 1, 5)},
        {"IDD_DelProfile", Need::StyleZeroButton, {"IDDP_Yes", "IDDP_No"}},
        {"IDD_GameSelect",
         Need::StyleZeroButton,
         {"IDGS_Quick", "IDGS_Tour", "IDGS_Main", "IDGS_Exit"}},
        {"IDD_GameSelect", Need::Anything, {"IDGS_User"}},
        {"IDD_GameSelect", Need::Picture, {"IDGS_ScreenShot", "IDGS_ScreenShot2"}},
        {"IDD_CarSel", Need::Button, {"IDCS_PrevCar", "IDCS_NextCar", "IDCS_Cont", "IDCS_Back"}},
        {"IDD_CarSel", Need::StyleZeroButton, {"IDCS_CarName"}},
        {"IDD_CarSel",
         Need::Slider,
         {"IDCS_SLCarSpeed", "IDCS_SLCarAccel", "IDCS_SLCarHandle", "IDCS_SLCarMass"}},
        {"IDD_TrackSel",
         Need::Button,
         {"IDTS_PrevTrack", "IDTS_NextTrack", "IDTS_Cont", "IDTS_Back"}},
        {"IDD_TrackSel",
         Need::StyleZeroButton,
         {"IDTS_TrackName", "IDTS_Direction", "IDTS_LapsNum", "IDTS_AINum", "IDTS_AIStr"}},
        {"IDD_TourSel",
         Need::Button,
         {"IDTSL_PrevTour", "IDTSL_NextTour", "IDTSL_Cont", "IDTSL_Back"}},
        {"IDD_TourSel", Need::StyleZeroButton, {"IDTSL_TourName"}},
        {"IDD_TourSel", Need::Anything, {"IDTSL_TourLaps", "IDTSL_TourTracks", "IDTSL_TourDif"}},
        {"IDD_SelTourDifficulty", Need::StyleZeroButton, {"IDSTD_Normal", "IDSTD_Harcore"}},
        {"IDD_SelTourDifficulty", Need::Button, {"IDSTD_Back"}},
        {"IDD_ContTour", Need::StyleZeroButton, {"IDCT_Cont", "IDCT_New"}},
        {"IDD_ContTour", Need::Button, {"IDCT_Back"}},
        {"IDD_TourTrackSel",
         Need::Button,
         {"IDTTS_PrevTrack", "IDTTS_NextTrack", "IDTTS_Cont", "IDTTS_Back"}},
        {"IDD_TourTrackSel", Need::StyleZeroButton, {"IDTTS_TrackName"}},
        {"IDD_TourTrackSel", Need::Label, Numbered("IDTTS_PlName", 1, 4)},
        {"IDD_TourTrackSel", Need::Label, Numbered("IDTTS_PlScore", 1, 4)},
        {"IDD_TourStat", Need::Anything, {"IDTST_Label1", "IDTST_Label2"}},
        {"IDD_TourStat", Need::Label, Numbered("IDTST_PlName", 1, 4)},
        {"IDD_TourStat", Need::Label, Numbered("IDTST_PlScore", 1, 4)},
        {"IDD_TourStat", Need::Button, {"IDTST_Ok"}},
        {"IDD_Message", Need::Anything, {"IDM_Label1", "IDM_Label2"}},
        {"IDD_Message", Need::Button, {"IDM_Ok"}},
        {"IDD_TopScores", Need::Button, {"IDTPS_PrevTrack", "IDTPS_NextTrack", "IDTPS_Back"}},
        {"IDD_TopScores", Need::StyleZeroButton, {"IDTPS_TrackName"}},
        {"IDD_TopScores", Need::Anything, Numbered("IDTPS_PlName", 1, 10)},
        {"IDD_TopScores", Need::Anything, Numbered("IDTPS_PlTime", 1, 10)},
        {"IDD_Options",
         Need::StyleZeroButton,
         {"IDO_Resolution", "IDO_Fullscreen", "IDO_GraphicDet", "IDO_Brightness", "IDO_Sound",
          "IDO_Music"}},
        {"IDD_Options",
         Need::Slider,
         {"IDO_TrGrDet", "IDO_TrBright", "IDO_TrSound", "IDO_TrMusic"}},
        {"IDD_Options", Need::Button, {"IDO_Apply", "IDO_Back"}},
        {"IDD_Help", Need::Button, {"IDH_Back"}},
        {"IDD_Credits", Need::Button, {"IDC_Back"}},
        {"IDD_Credits", Need::Picture, {"IDC_Static0"}},
        {"IDD_QuitMenu", Need::Button, {"IDQM_Yes", "IDQM_No"}},
        {"IDD_GameMenu", Need::StyleZeroButton, {"IDGM_Resume", "IDGM_Restart", "IDGM_Back"}},
    };
    // The reference stays valid for the rest of the program, since the table lives in a
    // function-local static.
    return table;
}

// Dialogs as a new player meets them, through injected keys and mouse buttons:
// Enter and quick clicks on the quit dialog, the controls behind a dialog
// kept out of it, the focus back on the control that opened a dialog, quick
// typing of a name, the Help text, and a window of the chosen size. The
// screens looked at are saved as PNGs under
// $DUNMARROW_TEST_TMP/frontend-shots/<video driver>/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/frame_globals.h"
#include "frontend/front_end.h"
#include "gui/gui_manager.h"
#include "platform/dinput8.h"
#include "platform/system.h"
#include "support/game_driver.h"
#include "video/video_system.h"

namespace {

// Leaves the splash with the presented frames kept for SaveFrame.
void LeaveSplash(GameDriver& game) {
    game.CaptureFrames();
    game.LeaveSplash();
}

// The game ends within a few frames: the script never reaches its end.
void ExpectTheGameToQuit(GameDriver& game) {
    game.Wait(50);
    ASSERT_TRUE(game.Play(16));
    EXPECT_FALSE(game.ScriptDone());
    EXPECT_LT(game.FramesRun(), 400);
}

TEST(FrontEndDialogs, EnterOnTheQuitDialogsFocusedYesQuitsFromTheMainMenu) {
    GameDriver game;
    LeaveSplash(game);
    game.Key(DIK_ESCAPE);
    game.Wait(1);
    game.Do([&game] {
        ASSERT_EQ(gFrontEnd.screenState, kStateQuitMain);
        EXPECT_TRUE(Focused("IDQM_Yes"));
        EXPECT_TRUE(game.SaveFrame(ShotFolder() + "/quit_dialog_yes_focused.png"));
    });
    game.Key(DIK_RETURN);
    ExpectTheGameToQuit(game);
}

TEST(FrontEndDialogs, EnterOnNoAndThenOnYesAtTheGameSelection) {
    GameDriver game;
    LeaveSplash(game);
    game.Click("IDM_Start");
    game.Click("IDPS_PLSEL1");
    game.TypeText("quitter");
    game.Key(DIK_RETURN);
    game.Wait(1);
    game.Key(DIK_ESCAPE);
    game.Do([] {
        ASSERT_EQ(gFrontEnd.screenState, kStateQuitGameSelect);
        EXPECT_TRUE(Focused("IDQM_Yes"));
    });
    game.FocusWithArrows("IDQM_No");
    game.Key(DIK_RETURN);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateGameSelect); });
    game.Key(DIK_ESCAPE);
    game.Key(DIK_RETURN);
    ExpectTheGameToQuit(game);
}

TEST(FrontEndDialogs, AClickShorterThanAFrameStillAnswersTheQuitDialog) {
    GameDriver game;
    LeaveSplash(game);
    game.QuickClick("IDM_Exit");
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateQuitMain); });
    game.QuickClick("IDQM_No");
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateMain); });
    game.QuickClick("IDM_Exit");
    game.QuickClick("IDQM_Yes");
    ExpectTheGameToQuit(game);
}

TEST(FrontEndDialogs, ControlsBehindADialogNeitherLightUpNorTakeAClick) {
    GameDriver game;
    LeaveSplash(game);
    game.Key(DIK_ESCAPE);
    // A main-menu button the quit dialog does not cover.
    auto behind = std::make_shared<std::string>();
    game.Do([behind] {
        ASSERT_EQ(gFrontEnd.screenState, kStateQuitMain);
        const Base_Widget* dialog = gGuiManager.FindWidget("IDD_QuitMenu");
        ASSERT_NE(dialog, nullptr);
        for (const char* name :
             {"IDM_Start", "IDM_Options", "IDM_Credits", "IDM_Help", "IDM_TopScores", "IDM_Exit"}) {
            const Base_Widget* button = gGuiManager.FindWidget(name);
            float x = 0, y = 0;
            button->GetAbsolutePos(&x, &y);
            if (!dialog->HitTest(x + button->w * 0.5f, y + button->h * 0.5f)) {
                *behind = name;
                break;
            }
        }
        ASSERT_FALSE(behind->empty()) << "the dialog covers every main-menu button";
        const Base_Widget* button = gGuiManager.FindWidget(behind->c_str());
        float x = 0, y = 0;
        button->GetAbsolutePos(&x, &y);
        CursorPos = {(x + button->w * 0.5f) * ScreenSize.x, (y + button->h * 0.5f) * ScreenSize.y};
    });
    game.Wait(2);
    game.Do([behind] { EXPECT_FALSE(gGuiManager.FindWidget(behind->c_str())->hover); });
    game.Do([] { InjectMouseButton(0, true); });
    game.Do([behind] {
        EXPECT_FALSE(Focused(behind->c_str()));
        EXPECT_EQ(FocusWidget()->parent, gGuiManager.FindWidget("IDD_QuitMenu"));
        InjectMouseButton(0, false);
    });
    game.Wait(2);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateQuitMain);
        EXPECT_TRUE(Visible("IDD_QuitMenu"));
    });
    // The dialog's own buttons still light up and answer.
    game.Click("IDQM_No");
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateMain); });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndDialogs, TheFocusReturnsToTheControlThatOpenedTheDialog) {
    GameDriver game;
    LeaveSplash(game);
    // By keys: Options, then Esc back.
    game.FocusWithArrows("IDM_Options");
    game.Key(DIK_RETURN);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateOptions); });
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateMain);
        EXPECT_TRUE(Focused("IDM_Options"));
    });
    // By mouse: the quit dialog's No, and Help's Back.
    game.Click("IDM_Exit");
    game.Click("IDQM_No");
    game.Do([] { EXPECT_TRUE(Focused("IDM_Exit")); });
    game.Click("IDM_Help");
    game.Wait(2);
    game.Do([&game] {
        EXPECT_EQ(gFrontEnd.screenState, kStateHelp);
        EXPECT_TRUE(game.SaveFrame(ShotFolder() + "/help.png"));
    });
    game.Click("IDH_Back");
    game.Do([] { EXPECT_TRUE(Focused("IDM_Help")); });
    // Nested: the car screen's Back returns to the game selection's Quick Race.
    game.Click("IDM_Start");
    game.Click("IDPS_PLSEL1");
    game.TypeText("focus");
    game.Key(DIK_RETURN);
    game.Click("IDGS_Quick");
    game.Click("IDCS_Cont");
    game.Key(DIK_ESCAPE);
    game.Do([] { EXPECT_TRUE(Focused("IDCS_Cont")); });
    game.Key(DIK_ESCAPE);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateGameSelect);
        EXPECT_TRUE(Focused("IDGS_Quick"));
    });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndDialogs, EveryHelpLineHoldsOneInstructionThatFitsItsLabel) {
    GameDriver game;
    LeaveSplash(game);
    game.Click("IDM_Help");
    game.Do([] {
        ASSERT_EQ(gFrontEnd.screenState, kStateHelp);
        int lines = 0;
        for (int i = 1; i <= 12; ++i) {
            const std::string name = "IDH_Line" + std::to_string(i);
            const Base_Widget* label = gGuiManager.FindWidget(name.c_str());
            if (!label) continue;
            ++lines;
            const std::string text = label->GetText();
            // The layout folds blanks: two instructions spaced apart run together.
            EXPECT_FALSE(text.find("camera") != std::string::npos &&
                         text.find("Esc") != std::string::npos)
                << text;
            EXPECT_LE(gGuiManager.skin.font.MeasureText(text.c_str(), kWidgetTextSize), label->w)
                << text;
        }
        EXPECT_GE(lines, 6);
    });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndDialogs, QuickTypingWithinOneFrameKeepsEveryLetterAndItsShift) {
    GameDriver game;
    LeaveSplash(game);
    game.Click("IDM_Start");
    game.Click("IDPS_PLSEL1");
    // "Joe Racer" and Enter typed in two frames (the 16 key events a frame
    // holds), Shift let go between the letters.
    game.Do([] { InjectTyped("Joe "); });
    game.Do([] {
        InjectTyped("Racer");
        InjectKey(DIK_RETURN, true);
        InjectKey(DIK_RETURN, false);
    });
    game.Wait(1);
    game.Do([] {
        EXPECT_EQ(gFrontEnd.screenState, kStateGameSelect);
        EXPECT_EQ(Text("IDGS_User"), "Joe Racer");
    });
    ASSERT_TRUE(game.Play(100));
    EXPECT_TRUE(game.ScriptDone());
}

TEST(FrontEndDialogs, AWindowTakesTheSizeOfVideoIniAndItsPointerFollowsAResize) {
    GameDriver game;
    game.Folder().WriteVideoIni(1024, 768);
    LeaveSplash(game);
    game.Wait(2);
    game.Do([&game] {
        EXPECT_FLOAT_EQ(ScreenSize.x, 1024.0f);
        EXPECT_FLOAT_EQ(ScreenSize.y, 768.0f);
        RECT client = {};
        ASSERT_TRUE(GetClientRect(gWindow, &client));
        EXPECT_EQ(client.right, 1024);
        EXPECT_EQ(client.bottom, 768);
        const BYTE* pixels = nullptr;
        UINT width = 0, height = 0;
        ASSERT_TRUE(gVideoSystem.device->GetPresentedFrame(&pixels, &width, &height));
        EXPECT_EQ(width, 1024u);
        EXPECT_EQ(height, 768u);
        // SDL's offscreen surface keeps the size the window was made with; a
        // real window (Xvfb) shows the picture.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver && std::string(driver) == "x11") {
            EXPECT_TRUE(game.SaveFrame(ShotFolder() + "/window_1024x768.png"));
        }
        // A window manager halves the window: the picture is stretched over it,
        // and the pointer must land where it is drawn.
        SetWindowClientSize(gWindow, 512, 384);
    });
    game.Wait(1);
    // The pointer over "Exit" as the window system reports it, then a click.
    game.Do([] {
        const Base_Widget* exit = gGuiManager.FindWidget("IDM_Exit");
        float x = 0, y = 0;
        exit->GetAbsolutePos(&x, &y);
        InjectMousePosition(int((x + exit->w * 0.5f) * 512), int((y + exit->h * 0.5f) * 384));
    });
    game.Do([] {
        const Base_Widget* exit = gGuiManager.FindWidget("IDM_Exit");
        float x = 0, y = 0;
        exit->GetAbsolutePos(&x, &y);
        EXPECT_NEAR(CursorPos.x, (x + exit->w * 0.5f) * 1024, 3.0f);
        EXPECT_NEAR(CursorPos.y, (y + exit->h * 0.5f) * 768, 3.0f);
        InjectMouseButton(0, true);
    });
    game.Do([] { InjectMouseButton(0, false); });
    game.Wait(1);
    game.Do([] { EXPECT_EQ(gFrontEnd.screenState, kStateQuitMain); });
    ASSERT_TRUE(game.Play(16));
    EXPECT_TRUE(game.ScriptDone());
}

}  // namespace

#pragma once
// Waits on the front end's screens for the tests that play through the menus.

#include <string>

#include "frontend/front_end.h"
#include "support/game_driver.h"

inline bool InState(int state) {
    return gFrontEnd.screenState == state;
}

inline void WaitForState(GameDriver& game, int state) {
    game.WaitUntil([state] { return InState(state); }, "screen state " + std::to_string(state));
}

inline void WaitForRace(GameDriver& game) {
    game.WaitUntil([] { return InState(kStateRacing) && gFrontEnd.RaceRunning(); },
                   "the race to run");
}

// From the game-select screen: a quick race with the car and track on offer,
// waited for until it runs.
inline void QuickRaceOnTheOfferedTrack(GameDriver& game) {
    game.Click("IDGS_Quick");
    WaitForState(game, kStateQuickCar);
    game.Click("IDCS_Cont");
    WaitForState(game, kStateQuickTrack);
    game.Click("IDTS_Cont");
    WaitForRace(game);
}

// From the game-select screen: a tournament with the car on offer, on Normal,
// waited for until the tournament choice shows.
inline void TournamentOnNormal(GameDriver& game) {
    game.Click("IDGS_Tour");
    WaitForState(game, kStateTourCar);
    game.Click("IDCS_Cont");
    WaitForState(game, kStateTourDifficulty);
    game.Click("IDSTD_Normal");
    WaitForState(game, kStateTourSelect);
}

#pragma once
// Writing the files the game keeps for the player (profiles, the Top Racers list).

#include <string>

// Makes the file's folder when it is missing, then writes text atomically: on
// any failure the previous file stays whole, the failure is reported
// (ReportFailedSave) and false is returned.
bool WriteDataFileAtomically(const std::string& path, const std::string& text);

// A save that failed: always on stderr and in the log; the first one of a run
// is also shown to the player in a "Warning!" box, so that a full disk is
// never found out only when the progress is gone.
void ReportFailedSave(const std::string& path, const char* reason);
// Forgets that the player was told (a new run, or a test).
void ResetFailedSaveNotice();

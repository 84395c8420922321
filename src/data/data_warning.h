#pragma once
// Reports bad data in the game's text files. Readers go on after a warning, so
// one bad token never stops the game; the sink can be swapped (log, tests).

#include <string_view>

using DataWarningSink = void (*)(const char* message);

// One line naming the file and the problem; goes to stderr unless a sink is set.
void DataWarning(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));

// nullptr restores stderr. Returns the previous sink.
DataWarningSink SetDataWarningSink(DataWarningSink sink);

// A token made fit for a warning line: cut to a few dozen characters, with
// control and high bytes shown as \xNN so binary junk cannot garble the output.
const char* PrintableToken(std::string_view token);

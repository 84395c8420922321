#pragma once
#include <string>

#include "formats/bytes.h"

// One generated game folder (seed 1, short music) shared by the tests of this
// executable, across its processes; made on first use.
const std::string& GeneratedGameDir();
formats::Bytes ReadGameFile(const std::string& relative);
std::string ReadGameText(const std::string& relative);
bool GeneratedFileExists(const std::string& relative);

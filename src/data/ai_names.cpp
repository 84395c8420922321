/*
 * Reads the opponent-name file token by token into a list of fixed-size names. Each name is
 * appended as an empty slot and then filled, and reading stops once the reader reports no room for
 * more.
 */
#include "data/ai_names.h"

#include "data/token_reader.h"
#include "platform/files.h"

std::vector<Name64> AiNameList;

void ParseAiNames(std::string_view text, const char* source, std::vector<Name64>* names) {
    TokenReader reader(text, source);
    std::string_view token;
    while (reader.NextListItem(&token) == TokenReader::ListStep::kItem) {
        if (!reader.RoomForMore(names->size())) break;
        names->emplace_back();
        reader.StoreText(token, &names->back(), "name");
    }
}

void LoadAiNames(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) return;
    ParseAiNames(text, path.c_str(), &AiNameList);
}

#pragma once
// Shared by the data tests: captured warnings and emptied global lists.

#include <string>
#include <vector>

// Collects every data warning while it lives instead of printing it.
class CapturedWarnings {
public:
    CapturedWarnings();
    ~CapturedWarnings();
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;

    const std::vector<std::string>& Lines() const;
    // Whether some warning contains the text.
    bool Contains(const std::string& text) const;
};

// Empties every global list and resets the playlists' indices.
void ClearGameData();

#pragma once
// The dialogs and controls the front end finds by name, with the kind of
// record each must be: the layout the content tool writes is checked against
// this table both as a file and as the widgets the game builds from it.

#include <string>
#include <vector>

enum class ControlNeed {
    StyleZeroButton,  // a Button of style 0: it also takes Enter (event 5) and arrows
    Button,           // any Button or a WinButton
    Picture,          // a Static with a picture
    Label,            // a Static
    Slider,
    Anything,  // only shown, hidden or given a text
};

struct FrontEndControls {
    const char* dialog;
    ControlNeed need;
    std::vector<std::string> names;
};

const std::vector<FrontEndControls>& FrontEndControlTable();

#pragma once
// The one command every button, window button and slider reports through: it
// records the sender's registry id and the event in the GuiManager, which the
// application polls once a frame.

#include "gui/widget.h"

class CCommand : public GUI_Command {
public:
    // A sender that is not registered changes nothing.
    void OnEvent(Base_Widget* sender, int event) override;
};

extern CCommand gCommand;

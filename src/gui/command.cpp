/*
 * Finds the sender in the active manager's registry and stores the first match's id and the event;
 * with no active manager nothing changes.
 */
#include "gui/command.h"

#include "gui/gui_manager.h"

CCommand gCommand;

void CCommand::OnEvent(Base_Widget* sender, int event) {
    GuiManager* manager = ActiveGuiManager();
    if (!manager) return;
    for (int i = 0; i < manager->count; ++i) {
        if (manager->registry[i].widget == sender) {
            manager->lastId = manager->registry[i].id;
            manager->lastEvent = event;
            return;
        }
    }
}

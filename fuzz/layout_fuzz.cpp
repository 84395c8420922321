// Layout files from hostile bytes: built without a device, then every window
// shown, focused, clicked and walked with the arrows. Must never crash, leak
// or hang.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/data_warning.h"
#include "gui/gui_manager.h"
#include "platform/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once for the process: warnings are dropped and dialogs and echo are turned off, so
    // hostile input neither blocks nor floods the output.
    static bool quiet = [] {
        SetDataWarningSink([](const char*) {});
        SetDialogsEnabled(false);
        SetMessageBoxEcho(false);
        return true;
    }();
    (void)quiet;
    // Clearing before the build keeps widgets from the previous input out of this run. The clear
    // at the end releases what this run built.
    gGuiManager.ClearGui();
    gGuiManager.BuildLayout(std::string_view(reinterpret_cast<const char*>(data), size),
                            "fuzz.txt");
    if (gGuiManager.count > kMaxGuiWidgets) __builtin_trap();
    for (int i = 0; i < gGuiManager.count; ++i) {
        const char* name = gGuiManager.registry[i].name;
        gGuiManager.SetVisible(name, true);
        gGuiManager.SetOnTop(name, true);
        gGuiManager.FocusFirstChild(name);
    }
    GuiCursor cursor = {512, 384, 1024, 768, 1.0f};
    const BYTE down[4] = {0x80, 0, 0, 0}, up[4] = {};
    const DIDEVICEOBJECTDATA keys[3] = {
        {0xD0, 0x80, 0, 0, 0}, {0xC8, 0x80, 0, 0, 0}, {0x1C, 0x80, 0, 0, 0}};
    // The mouse moves by x = -50, -13, 24, 61 and y = 23, 12, 1, -10, with the button down on even
    // frames and up on odd ones. This gives two press and release pairs.
    for (int frame = 0; frame < 4; ++frame) {
        gGuiManager.RouteMouse(&cursor, 37 * frame - 50, 23 - 11 * frame, 0, frame % 2 ? up : down,
                               true, true);
        gGuiManager.RouteKeys(nullptr, keys, 3);
    }
    gGuiManager.ClearGui();
    return 0;
}

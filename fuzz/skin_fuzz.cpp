// Skin files from hostile bytes: every element read must be whole, and
// nothing may crash, leak or hang.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/data_warning.h"
#include "gui/gui_skin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        SetDataWarningSink([](const char*) {});
        return true;
    }();
    (void)quiet;
    GUI_Skin skin;
    skin.ParseSkin(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    for (const SkinElement& element : skin.elements) {
        if (element.pieces.size() != size_t(SkinPieceCount(element.type))) __builtin_trap();
    }
    return 0;
}

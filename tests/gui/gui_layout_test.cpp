// The skin and layout readers: the content tool's files build every dialog
// and control the front end names, and damaged files keep what came before
// the damage.

#include <algorithm>
#include <string>
#include <vector>

#include "formats/text_formats.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_static.h"
#include "gui_fixture.h"
#include "support/front_end_controls.h"

namespace {

// Checks a registry entry against the kind the front-end table asks for. StyleZeroButton and
// Picture also look into the widget, which is cast only after its type has been checked. A
// WinButton counts as a Button but never as a StyleZeroButton.
bool KindFits(ControlNeed need, const GuiRegistryEntry& entry) {
    switch (need) {
        case ControlNeed::StyleZeroButton:
            return entry.type == kGuiButton &&
                   static_cast<const GUI_Button*>(entry.widget)->style == 0;
        case ControlNeed::Button:
            return entry.type == kGuiButton || entry.type == kGuiWinButton;
        case ControlNeed::Picture:
            return entry.type == kGuiStatic &&
                   static_cast<const GUI_Static*>(entry.widget)->hasPicture;
        case ControlNeed::Label:
            return entry.type == kGuiStatic;
        case ControlNeed::Slider:
            return entry.type == kGuiSlider;
        case ControlNeed::Anything:
            return true;
    }
    // Reached only when need holds a value outside the listed cases.
    return false;
}

// Runs of blanks inside a quoted text read back as one.
std::string SingleBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Keeps the first blank of each run, so "  spaced  " becomes " spaced ", and leading and
        // trailing runs shrink to one blank.
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

class LayoutTest : public GuiFixture {};

TEST_F(LayoutTest, ContentLayoutRegistersEveryDialogAndControlTheFrontEndNames) {
    // The content layout is written out as text and then parsed back, so the writer and the reader
    // are tested together.
    const std::vector<formats::LayoutWindow> layout = content::BuildLayout();
    Build(formats::WriteLayout(layout).c_str());
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    std::vector<std::string> missing, wrongKind, wrongDialog;
    std::vector<std::string> dialogs;
    // Each name is checked in order: it must exist, then be of the right kind, then sit directly
    // under its dialog's window. A name therefore lands in at most one list.
    for (const FrontEndControls& needed : FrontEndControlTable()) {
        // Collects each dialog name once, so the count of distinct dialogs can be checked below.
        if (std::find(dialogs.begin(), dialogs.end(), needed.dialog) == dialogs.end()) {
            dialogs.push_back(needed.dialog);
        }
        const GuiRegistryEntry* window = gGuiManager.Find(needed.dialog);
        if (!window || window->type != kGuiWindow) missing.push_back(needed.dialog);
        for (const std::string& name : needed.names) {
            const GuiRegistryEntry* entry = gGuiManager.Find(name.c_str());
            if (!entry) {
                missing.push_back(name);
            } else if (!KindFits(needed.need, *entry)) {
                wrongKind.push_back(name);
            } else if (!window || entry->widget->parent != window->widget) {
                wrongDialog.push_back(name);
            }
        }
    }
    auto list = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += " " + name;
        return text;
    };
    EXPECT_TRUE(missing.empty()) << "the layout lacks" << list(missing);
    EXPECT_TRUE(wrongKind.empty()) << "of the wrong kind:" << list(wrongKind);
    EXPECT_TRUE(wrongDialog.empty()) << "in another dialog:" << list(wrongDialog);
    EXPECT_EQ(dialogs.size(), 19u);

    // Ids follow the file order, windows and controls alike, and all windows start hidden.
    size_t widgets = 0;
    // Each window and each of its controls takes one registry slot.
    for (const formats::LayoutWindow& window : layout) widgets += 1 + window.controls.size();
    ASSERT_EQ(size_t(gGuiManager.count), widgets);
    int index = 0;
    for (const formats::LayoutWindow& window : layout) {
        // Index goes up before the id is compared, so ids start at 1: the first window is 1 and
        // its first control is 2.
        const GuiRegistryEntry& entry = gGuiManager.registry[index++];
        EXPECT_EQ(entry.name, window.name);
        EXPECT_EQ(entry.id, index);
        // Windows load hidden, while their controls load visible.
        EXPECT_FALSE(entry.widget->visible);
        EXPECT_STREQ(entry.widget->text, window.caption.c_str());
        for (const formats::LayoutControl& control : window.controls) {
            const GuiRegistryEntry& c = gGuiManager.registry[index++];
            EXPECT_EQ(c.name, control.name);
            EXPECT_EQ(c.id, index);
            EXPECT_TRUE(c.widget->visible);
            // The stored text has its runs of blanks collapsed, so it is compared against the
            // collapsed file text.
            EXPECT_EQ(c.widget->text, SingleBlanks(control.text)) << control.name;
            // Positions in the file are pixels of a 1024 by 768 reference screen, stored as
            // fractions of it.
            EXPECT_FLOAT_EQ(c.widget->x, float(control.x) / 1024) << control.name;
            EXPECT_FLOAT_EQ(c.widget->h, float(control.h) / 768) << control.name;
        }
    }
}

TEST_F(LayoutTest, QuotedTextsFlagsAndNamesFollowTheFileRules) {
    // The text holds a caption split by a newline and runs of blanks, flags of 2, a stray word and
    // a repeated window name.
    Build(
        "Window IDD_T 0 0 512 384 \"Two   words\nover lines\"\n"
        "begin\n"
        "  Static IDT_Flags 0 0 10 10 2 2 2 \"\"\n"
        "  Static IDT_Set 0 0 10 10 1 1 0 \"x\"\n"
        "  Button IDT_Pic 0 0 10 10 0 2 \"  spaced  \"\n"
        "  junk\n"
        "  Slider IDT_Slider 0 0 10 10 \"s\"\n"
        "end\n"
        "Window IDD_T 0 0 100 100 \"Second\" begin Button IDT_Late 0 0 5 5 1 0 \"late\" end\n");
    // The newline and each run of blanks read back as a single blank.
    EXPECT_STREQ(gGuiManager.GetText("IDD_T"), "Two words over lines");
    const auto* flags = static_cast<const GUI_Static*>(Widget("IDT_Flags"));
    // Only 1 sets a flag, so 2 turns all three off.
    EXPECT_FALSE(flags->centred || flags->framed || flags->hasPicture);  // 2 is not true
    EXPECT_STREQ(flags->text, "");
    const auto* set = static_cast<const GUI_Static*>(Widget("IDT_Set"));
    // For a Static, the three numbers after the rectangle are centred, framed and picture, in that
    // order.
    EXPECT_TRUE(set->centred && set->framed && !set->hasPicture);
    EXPECT_STREQ(gGuiManager.GetText("IDT_Pic"), " spaced ");
    // For a Button, the second number after the rectangle is the style, here 2.
    EXPECT_EQ(static_cast<const GUI_Button*>(Widget("IDT_Pic"))->style, 2);
    EXPECT_EQ(gGuiManager.GetValue("IDT_Slider"), 0);
    // The stray word is skipped with a warning, and the controls after it still load.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("junk"), std::string::npos);

    // Two windows of one name: names reach the first; the second's controls
    // join the first window too.
    EXPECT_FLOAT_EQ(gGuiManager.GetWidth("IDD_T"), 0.5f);
    EXPECT_EQ(Widget("IDT_Late")->parent, Widget("IDD_T"));
    // Seven entries: the first window and its four controls, then the second window and IDT_Late.
    // The stray word adds none.
    EXPECT_EQ(gGuiManager.count, 7);
}

TEST_F(LayoutTest, DamagedLayoutsKeepWhatWasBuiltBeforeTheDamage) {
    // built lists the registry names in order, and warned says whether any warning is expected.
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> built;
        bool warned;
    } cases[] = {
        {"empty file", "", {}, false},
        {"ends after a complete window", "Window W 0 0 1 1 \"w\" begin end", {"W"}, false},
        {"no begin", "Window W 0 0 1 1 \"w\" Button B 0 0 1 1 0 0 \"b\" end", {"W"}, true},
        {"ends inside a window",
         "Window W 0 0 1 1 \"w\" begin Button B 0 0 1 1 0 0 \"b\" Static S 0 0",
         {"W", "B"},
         true},
        {"ends inside a quoted text",
         "Window W 0 0 1 1 \"w\" begin Button B 0 0 1 1 0 0 \"never closed",
         {"W"},
         true},
        {"something else after a window",
         "Window W 0 0 1 1 \"w\" begin end Dialog X Window V 0 0 1 1 \"v\" begin end",
         {"W"},
         true},
        {"numbers that are not numbers",
         "Window W x 0 1 1 \"w\" begin Button B 0 0 1 1 yes 0 \"b\" end",
         {"W", "B"},
         true},
        {"a name too long for the registry",
         "Window W 0 0 1 1 \"w\" begin Button "
         "B12345678901234567890123456789012345678901234567890123456789012345678901234567890"
         "12345678901234567890123456789012345678901234567890 0 0 1 1 0 0 \"b\" "
         "Button C 0 0 1 1 0 0 \"c\" end",
         {"W", "C"},
         true},
    };
    for (const Case& c : cases) {
        // The fixture empties the GUI only in SetUp, so each case has to clear it and the warnings
        // itself.
        gGuiManager.ClearGui();
        warnings.clear();
        Build(c.text);
        std::vector<std::string> built;
        for (int i = 0; i < gGuiManager.count; ++i) built.push_back(gGuiManager.registry[i].name);
        EXPECT_EQ(built, c.built) << c.what;
        EXPECT_EQ(!warnings.empty(), c.warned) << c.what;
    }
}

TEST_F(LayoutTest, LongTextsAreCutAndTheRegistryStopsAtItsSize) {
    // 300 characters exceed the 255 kept, so the cut also drops " and more".
    const std::string longWord(300, 'w');
    Build(("Window W 0 0 1 1 \"" + longWord + " and more\" begin end").c_str());
    EXPECT_EQ(std::string(gGuiManager.GetText("W")), longWord.substr(0, 255));
    EXPECT_FALSE(warnings.empty());

    gGuiManager.ClearGui();
    warnings.clear();
    std::string many = "Window W 0 0 1 1 \"w\" begin\n";
    // 300 controls exceed kMaxGuiWidgets, so registration stops once the registry is full.
    for (int i = 0; i < 300; ++i) many += "Static S" + std::to_string(i) + " 0 0 1 1 0 0 0 \"\"\n";
    many += "end\n";
    Build(many.c_str());
    EXPECT_EQ(gGuiManager.count, kMaxGuiWidgets);
    // The window takes one slot, so the window W, children[0], holds kMaxGuiWidgets - 1 controls.
    EXPECT_EQ(int(gGuiManager.children[0]->children.size()), kMaxGuiWidgets - 1);
    EXPECT_FALSE(warnings.empty());
}

TEST_F(LayoutTest, OperationsOnUnknownNamesDoNothing) {
    Build(kTestLayout);
    const char* nobody = "IDX_Nobody";
    gGuiManager.SetText(nobody, "x");
    gGuiManager.SetVisible(nobody, true);
    gGuiManager.SetOnTop(nobody, true);
    gGuiManager.SetFocus(nobody, true);
    gGuiManager.FitToParent(nobody, true);
    gGuiManager.FocusFirstChild(nobody);
    gGuiManager.SetCentred(nobody, true);
    gGuiManager.SetMax(nobody, 5);
    gGuiManager.SetPicture(nobody, TextureRef{});
    // Getters on an unknown name return an empty text, false or zero.
    EXPECT_STREQ(gGuiManager.GetText(nobody), "");
    EXPECT_FALSE(gGuiManager.IsVisible(nobody));
    EXPECT_EQ(gGuiManager.GetX(nobody), 0.0f);
    EXPECT_EQ(gGuiManager.GetHeight(nobody), 0.0f);
    EXPECT_EQ(gGuiManager.GetValue(nobody), 0);
    // Neither SetFocus nor FocusFirstChild on an unknown name gives anything focus.
    EXPECT_EQ(FocusWidget(), nullptr);
    EXPECT_FALSE(gGuiManager.IsCommand(0, nobody, 0));
    // Class operations on the wrong class are ignored too.
    gGuiManager.SetStyle("IDA_Label", 1);
    // SetStyle on a Static, SetFramed on a Button and SetCentred on a Slider each do nothing;
    // IDA_One keeps style 0.
    gGuiManager.SetFramed("IDA_One", true);
    gGuiManager.SetCentred("IDA_Slider", true);
    EXPECT_EQ(static_cast<const GUI_Button*>(Widget("IDA_One"))->style, 0);
}

TEST_F(LayoutTest, SkinElementsAreReadInReferencePixelsAndAtlasFractions) {
    const std::vector<formats::SkinElement> content = content::BuildSkinElements();
    GUI_Skin skin;
    // The content skin is written out and parsed back, so both directions of the format are
    // covered.
    skin.ParseSkin(formats::WriteSkin(content), "Skin.txt");
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(skin.elements.size(), content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        const SkinElement& e = skin.elements[i];
        EXPECT_EQ(e.type, content[i].type);
        // Margin 0 is the left one and margin 3 the bottom one; horizontal values are divided by
        // 1024 and vertical ones by 768.
        EXPECT_FLOAT_EQ(e.marginLeft, float(content[i].margins[0]) / 1024);
        EXPECT_FLOAT_EQ(e.marginBottom, float(content[i].margins[3]) / 768);
        ASSERT_EQ(e.pieces.size(), content[i].pieces.size());
        for (size_t p = 0; p < e.pieces.size(); ++p) {
            const auto& px = content[i].pieces[p];
            // A piece is given as x1 y1 x2 y2 in reference pixels: its size is a fraction of the
            // 1024 by 768 screen, and its texture coordinates are a fraction of the 512-pixel
            // atlas.
            EXPECT_FLOAT_EQ(e.pieces[p].w, float(px[2] - px[0]) / 1024);
            EXPECT_FLOAT_EQ(e.pieces[p].h, float(px[3] - px[1]) / 768);
            EXPECT_FLOAT_EQ(e.pieces[p].u1, float(px[0]) / 512);
            EXPECT_FLOAT_EQ(e.pieces[p].v2, float(px[3]) / 512);
        }
    }
}

TEST_F(LayoutTest, DamagedSkinsKeepTheElementsReadWhole) {
    // Text is a count followed by elements, each a type, four margins and four numbers per piece.
    // Type 0 and type 9 have one piece, type 1 has three and type 3 has eight.
    struct Case {
        const char* what;
        const char* text;
        size_t elements;
        std::vector<int> pieces;
    } cases[] = {
        {"types and their pieces",
         "4 0 0 0 0 0 1 1 2 2  1 0 0 0 0 1 1 2 2 3 3 4 4 5 5 6 6\n"
         "3 0 0 0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 0 0 1 1 2 2 3 3 4 4 5 5 6 6\n"
         "9 0 0 0 0 1 1 2 2",
         4,
         {1, 3, 8, 1}},
        {"truncated in an element", "3 0 0 0 0 0 1 1 2 2  2 0 0 0 0 1 1 2", 1, {1}},
        {"a count beyond reason", "99999999 0 0 0 0 0 1 1 2 2", 0, {}},
        {"a negative count", "-3", 0, {}},
        {"no count at all", "skin", 0, {}},
    };
    for (const Case& c : cases) {
        warnings.clear();
        GUI_Skin skin;
        // The fixture's sink still collects, so the warnings for each case land in warnings.
        skin.ParseSkin(c.text, "Skin.txt");
        ASSERT_EQ(skin.elements.size(), c.elements) << c.what;
        for (size_t i = 0; i < c.elements; ++i) {
            EXPECT_EQ(int(skin.elements[i].pieces.size()), c.pieces[i]) << c.what;
        }
        // Only the first case is whole. In each of the others some element or count is bad, and
        // only the complete elements before it stay.
        EXPECT_EQ(warnings.empty(), c.elements == 4) << c.what;
    }
}

}  // namespace

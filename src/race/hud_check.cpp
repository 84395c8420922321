/*
 * Lists, as plain sentences, what a loaded race scene's overlay lacks. RaceOverlayProblems runs
 * the HUD check and then the font check, and both append to the same list. Each check finds its
 * node by name and confirms its type by comparing descriptors. A missing or mistyped node gives
 * one sentence and skips the rest of that check; otherwise each required name is looked up, and
 * for the HUD each element's picture is tested as loaded.
 */
#include "race/hud_check.h"

#include "gui/font_node.h"
#include "race/game_logic.h"
#include "race/hud.h"
#include "scene/scene_manager.h"

namespace {

// Element names the overlay code looks up on the "HUD" node; each one absent gives its own
// sentence.
const char* const kRaceElements[] = {
    "SpeedArrow", "Map",      "Pl_dot",      "Cpu_dot1", "Cpu_dot2",      "Cpu_dot3", "Speed",
    "Bonusmeter", "Bn_Accel", "Bn_TimeSlow", "Bn_Ghost", "Bn_SlowMotion", "Circle"};
const char* const kRaceItems[] = {"Position", "Laps", "Time", "Label1", "Label2"};

std::string Quoted(const char* text) {
    return std::string("\"") + text + "\"";
}

void CheckHud(std::vector<std::string>* problems) {
    TNode* node = gSceneManager.FindNode("HUD").node;
    // The descriptor comparison is what makes the static_cast below valid; a node named "HUD" of
    // another type is reported like a missing one.
    if (!node || node->GetDesc() != &kHudDesc) {
        problems->push_back("the race has no \"HUD\" node of type HUD: no speedometer or map");
        return;
    }
    auto* hud = static_cast<TNode_HUD*>(node);
    for (const char* name : kRaceElements) {
        if (hud->FindElement(name) < 0) {
            problems->push_back("the HUD has no element " + Quoted(name));
        }
    }
    // Every element is checked, not only the required names, so an element the race never uses is
    // still reported if its picture did not load.
    for (const HudElement& element : hud->elements) {
        if (!gTextureCache.IsLoaded(element.texture)) {
            problems->push_back("HUD element " + Quoted(element.name) + " has no picture: " +
                                Quoted(element.texture.name) + " in Texture/HUD/ is not loaded");
        }
    }
}

void CheckFont(std::vector<std::string>* problems) {
    TNode* node = gSceneManager.FindNode("Font").node;
    if (!node || node->GetDesc() != &kFontDesc) {
        problems->push_back("the race has no \"Font\" node of type Font: no race texts");
        return;
    }
    auto* font = static_cast<TNode_Font*>(node);
    if (!gTextureCache.IsLoaded(font->texture)) {
        problems->push_back("the \"Font\" node's atlas Font.tga is not loaded");
    }
    for (const char* name : kRaceItems) {
        if (font->FindItem(name) < 0) {
            problems->push_back("the \"Font\" node has no text item " + Quoted(name));
        }
    }
}

}  // namespace

std::vector<std::string> RaceOverlayProblems() {
    std::vector<std::string> problems;
    // Returning before the checks keeps scenes without a race from reporting a missing HUD or
    // font.
    if (!FindRaceNode()) return problems;
    CheckHud(&problems);
    CheckFont(&problems);
    return problems;
}

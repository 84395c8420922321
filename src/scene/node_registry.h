#pragma once
// The registry of node and companion types, by the names scene files use.
// Each folder that defines types adds them through its own Register...NodeTypes
// call; the application makes those calls once at start-up (RegisterNodeTypes).

#include "scene/node.h"

void RegisterNodeDesc(const TNode_Desc* desc);
void RegisterGfxDesc(const TNode_GFX_Desc* desc);

// Exact, case-sensitive lookups; null when no type has the name.
const TNode_Desc* FindNodeDesc(const char* typeName);
const TNode_GFX_Desc* FindGfxDesc(const char* typeName);
TNode* CreateNode(const char* typeName);
TNode_GFX* CreateGfx(const char* typeName);
void PrepareAll();

// Per-companion-type switches the front end sets from the detail level.
void BuildGfxSwitches();
void SetGfxSwitch(const char* typeName, int enabled, int value);
// Leaves *enabled alone when the type has no switch.
void GetGfxSwitch(const char* typeName, int* enabled);

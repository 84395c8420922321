#pragma once
// The registry of node and companion types, by the names scene files use.
// Every type is added by one call in RegisterNodeTypes (node_types.cpp).

#include "scene/node.h"

void RegisterNodeDesc(const TNode_Desc* desc);
void RegisterGfxDesc(const TNode_GFX_Desc* desc);
// Fills the registry once; later calls do nothing.
void RegisterNodeTypes();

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

size_t NodeTypeCount();
size_t GfxTypeCount();
const TNode_Desc* NodeTypeAt(size_t index);
const TNode_GFX_Desc* GfxTypeAt(size_t index);

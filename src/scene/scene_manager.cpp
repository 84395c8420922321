/*
 * Loads a scene file into three temporary lists, one per section, and adds them to the scene only
 * when the whole file reads cleanly. Every record is counted for the loader's progress, and
 * unknown types are gathered into one warning each. Lifecycle calls fan out through
 * ForEachInStateOrder, and Update and Render walk the lists in their own orders. Text queued
 * during the frame is drawn and cleared at the end of Render.
 */
#include "scene/scene_manager.h"

#include <cstring>

#include "core/frame_globals.h"
#include "platform/files.h"
#include "platform/system.h"
#include "scene/gfx_timing.h"
#include "scene/node_registry.h"
#include "scene/scene_reader.h"

SceneManager gSceneManager;

namespace {

// Names longer than a NodeRef holds are cut, never overrun.
void CopyName(char (&target)[64], const char* source) {
    // A 100-character name keeps its first 63 characters and the terminator; a null or empty
    // source gives an empty string.
    const size_t length = source ? strnlen(source, sizeof target - 1) : 0;
    if (length > 0) std::memcpy(target, source, length);
    target[length] = '\0';
}

void DestroyGfx(TNode_GFX* gfx) {
    // Release runs while the companion is still whole, then the object is freed.
    gfx->Release();
    delete gfx;
}

void Warn(const std::string& text) {
    MessageBoxA(gWindow, text.c_str(), "Warning!", MB_ICONWARNING);
}

}  // namespace

void DestroyNode(TNode* node) {
    // Companions go first and the vector is emptied, so the node's own Release sees no pointers to
    // freed companions.
    for (TNode_GFX* gfx : node->companions) DestroyGfx(gfx);
    node->companions.clear();
    node->Release();
    delete node;
}

SceneManager::SceneManager() {
    sceneControllers.SetName("SceneControllers");
    sceneObjects.SetName("SceneObjects");
    postEffects.SetName("PostEffects");
}

// Scenes are cleared at shutdown while the caches still exist; whatever is
// left at program exit is only freed, not released into caches already gone.
SceneManager::~SceneManager() {
    for (int i = 0; i < 3; ++i) {
        for (TNode* node : *Lists(i)) {
            for (TNode_GFX* gfx : node->companions) delete gfx;
            delete node;
        }
    }
    delete loader;
}

std::vector<TNode*>* SceneManager::Lists(int index) {
    // Index 0 is the controllers, 1 the objects and any other value the post effects, which is
    // also the order of state changes.
    switch (index) {
        case 0:
            return &sceneControllers.children;
        case 1:
            return &sceneObjects.children;
        default:
            return &postEffects.children;
    }
}

void SceneManager::Setup(IDirect3DDevice8* newDevice) {
    device = newDevice;
    PrepareAll();
    // Rebuilding the switch table turns every switch off and forgets remembered lookups, so
    // switches set before Setup are lost.
    BuildGfxSwitches();
    Clear();
    font.Setup(128, 32, 32, 512, 256, 0.95f, "Font.tga", 0.8f, "Data//GUI//FontWidth.ini");
    font.CreateResources(device, true);
    // A loader from an earlier Setup is destroyed first; when no Loader type is registered the
    // pointer stays null and no progress is shown.
    if (loader) DestroyNode(loader);
    loader = CreateNode("Loader");
    if (loader) loader->Init();
    textQueue.clear();
}

void SceneManager::Shutdown() {
    Clear();
    if (loader) {
        DestroyNode(loader);
        loader = nullptr;
    }
    font.ReleaseResources();
}

void SceneManager::ShowLoadingProgress(int counter, int total) {
    if (!loader) return;
    // The loader's update takes the fraction loaded, not milliseconds.
    loader->Update(total > 0 ? static_cast<float>(counter) / static_cast<float>(total) : 0.0f);
    loader->Render(device);
}

void SceneManager::NoteUnknownType(const char* kind, const std::string& type) {
    // Keys join kind and name, so a node type and a companion type with the same name are counted
    // apart.
    const std::string key = std::string(kind) + " type " + type;
    for (auto& [name, count] : unknownTypes_) {
        if (name == key) {
            ++count;
            return;
        }
    }
    unknownTypes_.emplace_back(key, 1);
}

// One warning per unknown type and load, with the number of records skipped:
// a track full of one unknown companion says so once, not thirty times.
void SceneManager::WarnUnknownTypes() {
    for (const auto& [name, count] : unknownTypes_) {
        std::string text = name + " not found. That may lead to crash editor.";
        if (count > 1) text += " (" + std::to_string(count) + " records skipped)";
        Warn(text);
    }
    unknownTypes_.clear();
}

void SceneManager::ReadCompanions(SceneReader& in, TNode* node, int* counter, int total) {
    // Companions of a record whose type is unknown still read their data, with
    // a stand-in owner, and are then thrown away.
    TNode standIn;
    // A companion's owner is set by Attach before it loads, so every companion needs a node even
    // when its own record was skipped.
    TNode* owner = node ? node : &standIn;
    in.Token();  // "Begin"
    std::string token = in.Token();
    while (!in.Failed() && token != "End") {
        TNode_GFX* gfx = CreateGfx(token.c_str());
        // Counted whether known or not, so progress runs against the file's total of all records.
        ++*counter;
        if (gfx) {
            in.Token();  // "Begin"
            // Attach and push_back come before Load, so Load can already reach its owner and its
            // sibling companions.
            gfx->Attach(device, owner);
            owner->companions.push_back(gfx);
            gfx->Load(in);
            in.Token();  // "End"
        } else {
            NoteUnknownType("GFX", token);
            in.SkipPastEnd();
        }
        ShowLoadingProgress(*counter, total);
        token = in.Token();
    }
    if (!node) {
        for (TNode_GFX* gfx : standIn.companions) DestroyGfx(gfx);
        standIn.companions.clear();
    }
}

bool SceneManager::ReadSection(SceneReader& in, std::vector<TNode*>* list, int* counter, int total,
                               const std::string&) {
    // A section reads: its name, Begin, then records of type, name, Begin, data and End, each
    // optionally followed by GFX with its own Begin and End, until End.
    in.Token();  // the section's name: the position decides the list, not the name
    in.Token();  // "Begin"
    std::string token = in.Token();
    while (!in.Failed() && token != "End") {
        TNode* node = CreateNode(token.c_str());
        ++*counter;
        if (node) {
            node->SetName(in.Token().c_str());
            in.Token();  // "Begin"
            node->Init();
            node->Load(in);
            // Set after Load whatever Load left, so the next two updates recompute the transform.
            node->dirty = 2;
            in.Token();  // "End"
        } else {
            NoteUnknownType("Node", token);
            in.SkipPastEnd();
        }
        ShowLoadingProgress(*counter, total);
        token = in.Token();
        // When the token is not GFX, it is the next record's type or the section's End, which the
        // loop takes as it stands.
        if (!in.Failed() && token == "GFX") {
            ReadCompanions(in, node, counter, total);
            token = in.Token();
        }
        // A node joins the list only after its companions are read; an unknown node is dropped
        // once its companions have been read past.
        if (node) list->push_back(node);
    }
    return !in.Failed();
}

HRESULT SceneManager::LoadScene(const char* path) {
    // The loader is started and drawn at zero before the file is read, so a progress screen shows
    // during the read.
    if (loader) {
        loader->Start();
        loader->Update(0.0f);
        loader->Render(device);
    }
    std::string contents;
    if (!ReadGameFile(path, &contents, kMaxSceneFileBytes)) {
        if (loader) loader->Stop();
        return E_FAIL;
    }
    return LoadSceneText(contents, path);
}

HRESULT SceneManager::LoadSceneText(const std::string& contents, const char* path) {
    SceneReader in(contents.data(), contents.size());
    unknownTypes_.clear();
    int total = 0;
    // The leading integer is the record count that progress is measured against.
    in.Int(&total);
    // SceneObjects first, then SceneControllers and PostEffects, as the file orders them.
    std::vector<TNode*> read[3];
    int counter = 0;
    for (auto& list : read) {
        // Reading stops at the first failed section, leaving the later lists empty.
        if (!ReadSection(in, &list, &counter, total, path)) break;
    }
    if (loader) loader->Stop();
    WarnUnknownTypes();

    if (in.Failed()) {
        // A damaged file loads nothing rather than half a track.
        for (auto& list : read) {
            for (TNode* node : list) DestroyNode(node);
        }
        Warn(std::string("Scene file ") + path + " is damaged (" + in.Problem() +
             ") and was not loaded.");
        return E_FAIL;
    }
    // The first section goes to sceneObjects and the second to sceneControllers, the reverse of
    // the order in Lists.
    sceneObjects.children.insert(sceneObjects.children.end(), read[0].begin(), read[0].end());
    sceneControllers.children.insert(sceneControllers.children.end(), read[1].begin(),
                                     read[1].end());
    postEffects.children.insert(postEffects.children.end(), read[2].begin(), read[2].end());
    // Gives every node one zero-millisecond update, which is skipped while paused.
    Update(0.0f);
    return 0;
}

// Calls one state change on every node and, right after each node, on its
// companions: controllers first, then objects, then post effects.
template <typename NodeCall, typename GfxCall>
void SceneManager::ForEachInStateOrder(NodeCall nodeCall, GfxCall gfxCall) {
    for (int i = 0; i < 3; ++i) {
        for (TNode* node : *Lists(i)) {
            (node->*nodeCall)();
            for (TNode_GFX* gfx : node->companions) (gfx->*gfxCall)();
        }
    }
}

void SceneManager::Start() {
    started = true;
    paused = false;
    ForEachInStateOrder(&TNode::Start, &TNode_GFX::Start);
}

void SceneManager::Stop() {
    started = false;
    paused = false;
    ForEachInStateOrder(&TNode::Stop, &TNode_GFX::Stop);
}

void SceneManager::Pause() {
    // The flag only changes once started, but every node is told to pause either way.
    if (started) paused = true;
    ForEachInStateOrder(&TNode::Pause, &TNode_GFX::Pause);
}

void SceneManager::Resume() {
    if (started) paused = false;
    ForEachInStateOrder(&TNode::Resume, &TNode_GFX::Resume);
}

void SceneManager::Clear() {
    for (int i = 0; i < 3; ++i) {
        for (TNode* node : *Lists(i)) DestroyNode(node);
        Lists(i)->clear();
    }
    ReturnFreedMemory();
}

void SceneManager::Update(float milliseconds) {
    // Paused scenes skip updates entirely; each node is updated before its companions, with
    // objects first.
    if (paused) return;
    for (std::vector<TNode*>* list :
         {&sceneObjects.children, &sceneControllers.children, &postEffects.children}) {
        for (TNode* node : *list) {
            node->Update(milliseconds);
            for (TNode_GFX* gfx : node->companions) gfx->Update(milliseconds);
        }
    }
}

void SceneManager::BeginTextStates() {
    // Blends by source alpha with depth testing off, so text mixes into and lies over whatever was
    // drawn before.
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
}

void SceneManager::EndTextStates() {
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

void SceneManager::Render() {
    // The count restarts each frame and grows through AddTriangles while nodes draw; with no
    // device nothing is drawn and the queue is kept.
    triangles = 0;
    if (!device) return;
    for (TNode* node : sceneObjects.children) {
        device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
        if (node->visible) gGfxTiming.RenderNode(node, device);
        // Scene objects draw their companions even when the node itself is hidden, unlike the
        // other two lists.
        node->RenderCompanions(device);
    }
    for (std::vector<TNode*>* list : {&sceneControllers.children, &postEffects.children}) {
        for (TNode* node : *list) {
            if (!node->visible) continue;
            gGfxTiming.RenderNode(node, device);
            node->RenderCompanions(device);
        }
    }
    // The text pass is timed with the string literal as its key, and because the queue is cleared
    // inside it, queued text is drawn once.
    gGfxTiming.Time("text", "text", device, [&] {
        BeginTextStates();
        for (const QueuedText& entry : textQueue) {
            font.DrawPlain(entry.text, entry.x, entry.y, entry.size,
                           D3DCOLOR_ARGB(entry.alpha, entry.red, entry.green, entry.blue));
        }
        textQueue.clear();
        EndTextStates();
    });
}

void SceneManager::RouteMouse(const DIMOUSESTATE& mouse, int guiButtons, float cursorX,
                              float cursorY) {
    // Input goes only to controllers, and only while the scene is started and not paused.
    if (!started || paused) return;
    for (TNode* node : sceneControllers.children) {
        node->OnMouse(device, mouse, guiButtons, cursorX, cursorY);
    }
}

void SceneManager::RouteKeyboard(const BYTE* keys, const DIDEVICEOBJECTDATA* events, DWORD count) {
    if (!started || paused) return;
    for (TNode* node : sceneControllers.children) node->OnKeyboard(keys, events, count);
}

NodeRef SceneManager::FindNode(const char* name) {
    // When nothing matches, node is null and name empty, while wanted still holds the requested
    // name cut to 63 characters.
    NodeRef ref = {};
    CopyName(ref.wanted, name);
    for (std::vector<TNode*>* list :
         {&sceneObjects.children, &sceneControllers.children, &postEffects.children}) {
        for (TNode* node : *list) {
            // The full name is compared, not the cut copy; the first match in the order objects,
            // controllers, post effects wins.
            if (std::strcmp(node->name, name) == 0) {
                ref.node = node;
                CopyName(ref.name, node->name);
                return ref;
            }
        }
    }
    return ref;
}

void SceneManager::QueueText(const char* text, float x, float y, float size, int red, int green,
                             int blue, int alpha) {
    QueuedText entry = {};
    // Text longer than 255 characters is cut and null gives an empty entry; the entry waits for
    // the next Render.
    std::strncpy(entry.text, text ? text : "", sizeof entry.text - 1);
    entry.x = x;
    entry.y = y;
    entry.size = size;
    entry.red = red;
    entry.green = green;
    entry.blue = blue;
    entry.alpha = alpha;
    textQueue.push_back(entry);
}

void SceneManager::DrawText(const char* text, float x, float y, float size, int red, int green,
                            int blue, int alpha) {
    // Draws at once, outside the queue and the timing table.
    if (!device) return;
    BeginTextStates();
    font.DrawPlain(text, x, y, size, D3DCOLOR_ARGB(alpha, red, green, blue));
    EndTextStates();
}

#pragma once
// Loads a track's scene file into three node lists, drives them through
// start, pause, resume and stop, updates and draws them in a fixed order,
// routes input to the race controller and draws queued text on top.

#include <string>
#include <utility>
#include <vector>

#include "gui/bitmap_font.h"
#include "scene/node.h"

struct NodeRef {
    TNode* node;
    char name[64];    // the found node's name
    char wanted[64];  // the name that was looked for
};

struct QueuedText {
    char text[256];
    float x, y, size;
    int red, green, blue, alpha;
};

class SceneManager {
public:
    int triangles = 0;
    int detailLevel = 0;
    bool paused = false;
    bool started = false;
    // A headless run (a race with --no-render): nothing is ever drawn, so
    // pictures made only to be drawn are not made.
    bool drawsNothing = false;
    IDirect3DDevice8* device = nullptr;
    TNode sceneControllers;
    TNode sceneObjects;
    TNode postEffects;
    TNode* loader = nullptr;
    BitmapFont font;
    std::vector<QueuedText> textQueue;

    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void Setup(IDirect3DDevice8* device);
    // 0 on success; E_FAIL when the file cannot be opened or is malformed (a
    // truncated file is rejected with a warning and leaves the lists as they were).
    HRESULT LoadScene(const char* path);
    // The same from a scene file already in memory; path names it in warnings.
    HRESULT LoadSceneText(const std::string& contents, const char* path);
    void Start();
    void Stop();
    void Pause();
    void Resume();
    void Clear();
    void Update(float milliseconds);
    void Render();
    void RouteMouse(const DIMOUSESTATE& mouse, int guiButtons, float cursorX, float cursorY);
    void RouteKeyboard(const BYTE* keys, const DIDEVICEOBJECTDATA* events, DWORD count);
    NodeRef FindNode(const char* name);
    int CountSceneObjects() const { return static_cast<int>(sceneObjects.children.size()); }
    void QueueText(const char* text, float x, float y, float size, int red, int green, int blue,
                   int alpha);
    void DrawText(const char* text, float x, float y, float size, int red, int green, int blue,
                  int alpha);
    void SetDetailLevel(int level) { detailLevel = level; }
    int GetDetailLevel() const { return detailLevel; }
    bool IsStarted() const { return started; }
    bool IsPaused() const { return paused; }
    void AddTriangles(int count) { triangles += count; }
    // Releases the loader and the font's resources (at exit).
    void Shutdown();

private:
    void BeginTextStates();
    void EndTextStates();
    void ShowLoadingProgress(int counter, int total);
    bool ReadSection(class SceneReader& in, std::vector<TNode*>* list, int* counter, int total,
                     const std::string& path);
    void ReadCompanions(class SceneReader& in, TNode* node, int* counter, int total);
    void NoteUnknownType(const char* kind, const std::string& type);
    void WarnUnknownTypes();

    // Unknown node and companion types met by the load under way, with counts.
    std::vector<std::pair<std::string, int>> unknownTypes_;

    std::vector<TNode*>* Lists(int index);
    template <typename NodeCall, typename GfxCall>
    void ForEachInStateOrder(NodeCall nodeCall, GfxCall gfxCall);
};

// Releases and deletes a node with its companions.
void DestroyNode(TNode* node);

extern SceneManager gSceneManager;

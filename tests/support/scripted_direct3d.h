#pragma once
// A Direct3D object and device whose answers a test sets: which modes and
// formats an adapter offers, which creations fail, what the cooperative level
// says frame by frame. Everything the game asks is recorded.

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8.h"

struct ScriptedAdapter {
    std::string description = "Scripted Adapter";
    std::vector<D3DDISPLAYMODE> modes;
    std::set<DWORD> usableFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    std::set<DWORD> depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    std::set<DWORD> multiSampleTypes = {0};
    // Back-buffer formats that match a D24S8 depth buffer.
    std::set<DWORD> d24s8Formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    DWORD devCaps = D3DDEVCAPS_EXECUTEVIDEOMEMORY;
    DWORD vertexShaderVersion = D3DVS_VERSION(1, 1);
};

struct ScriptedScript {
    std::vector<ScriptedAdapter> adapters;
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    int createFailures = 0;  // the first N CreateDevice calls fail
    int resetFailures = 0;   // the first N Reset calls fail
    UINT textureMemory = 64u * 1024 * 1024;
    // Answers of TestCooperativeLevel, one per call; D3D_OK once exhausted.
    std::deque<HRESULT> cooperativeLevels;
};

// What the scripted objects saw.
struct ScriptedRecord {
    std::vector<D3DPRESENT_PARAMETERS> createParams;
    std::vector<DWORD> createFlags;
    std::vector<D3DPRESENT_PARAMETERS> resetParams;
    DWORD renderStates[D3DRS_COUNT] = {};
    DWORD stageStates[kMaxTextureStages][D3DTSS_COUNT] = {};
    D3DMATRIX world = {}, view = {}, projection = {};
    D3DMATERIAL8 material = {};
    D3DLIGHT8 light0 = {};
    BOOL light0Enabled = FALSE;
    D3DGAMMARAMP gamma = {};
    int presents = 0;
    int clears = 0;
    bool deviceReleased = false;
    bool direct3dReleased = false;
};

// Installs the script as the Direct3D factory until destroyed.
class ScopedScriptedDirect3D {
public:
    explicit ScopedScriptedDirect3D(ScriptedScript script);
    ~ScopedScriptedDirect3D();
    ScriptedScript& Script();
    ScriptedRecord& Record();
};

// The usual adapter: 640x480 to 1024x768 in 16 and 32 bits.
ScriptedAdapter StandardAdapter();
D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh = 60);

/*
 * Stands in for Direct3D 8, with answers taken from a global script and observations written to a
 * global record. ScopedScriptedDirect3D installs the script, clears the record and registers
 * CreateScripted as the factory. The game's calls then reach ScriptedDirect3D for adapters and
 * capability checks, and ScriptedDevice for rendering state. Render, texture-stage and transform
 * state, material, light 0 and gamma live in the record, so a test reads back what the game set.
 * Resource creation always reports unavailable, while drawing calls succeed and do nothing.
 * Failures come from counters and queues in the script, so a test can make a chosen number of
 * creates or resets fail.
 */
#include "support/scripted_direct3d.h"

#include <cstring>

namespace {

ScriptedScript gScript;
// Null until a ScopedScriptedDirect3D exists, which is why the destructors check it.
ScriptedRecord* gRecord = nullptr;

class ScriptedDevice final : public IDirect3DDevice8 {
public:
    explicit ScriptedDevice(const D3DPRESENT_PARAMETERS& params) : params_(params) {
        for (WORD i = 0; i < 256; ++i) {
            // Starts from an identity ramp: entry i is i * 256, so 255 maps to 65280.
            gRecord->gamma.red[i] = gRecord->gamma.green[i] = gRecord->gamma.blue[i] = i * 256;
        }
    }
    ~ScriptedDevice() override {
        // Lets a test check that the game released its device.
        if (gRecord) gRecord->deviceReleased = true;
    }

    HRESULT TestCooperativeLevel() override {
        // Results are used up in order and D3D_OK follows. A queue of lost, then not-reset, gives
        // those two results, then OK for good.
        if (gScript.cooperativeLevels.empty()) return D3D_OK;
        const HRESULT hr = gScript.cooperativeLevels.front();
        gScript.cooperativeLevels.pop_front();
        return hr;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        // Every attempt is recorded, failed ones included. params_ changes only on success, so the
        // viewport keeps the old size after a failed reset.
        gRecord->resetParams.push_back(*params);
        if (gScript.resetFailures > 0) {
            --gScript.resetFailures;
            return D3DERR_INVALIDCALL;
        }
        params_ = *params;
        return D3D_OK;
    }
    UINT GetAvailableTextureMem() override { return gScript.textureMemory; }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
        // Zeroed caps, with only the largest texture size set.
        std::memset(caps, 0, sizeof *caps);
        caps->MaxTextureWidth = caps->MaxTextureHeight = 2048;
        return D3D_OK;
    }
    void GetGammaRamp(D3DGAMMARAMP* ramp) override { *ramp = gRecord->gamma; }
    void SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) override { gRecord->gamma = *ramp; }

    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {
        ++gRecord->clears;
        return D3D_OK;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override {
        ++gRecord->presents;
        return D3D_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        // Out-of-range states are rejected before they index the array.
        if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
        gRecord->renderStates[state] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
        *value = gRecord->renderStates[state];
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                 DWORD value) override {
        if (stage >= kMaxTextureStages || state >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
        gRecord->stageStates[stage][state] = value;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state,
                                 DWORD* value) override {
        if (stage >= kMaxTextureStages || state >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
        *value = gRecord->stageStates[stage][state];
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        // Only world, view and projection are stored. Other transforms are ignored, and Get leaves
        // its output unchanged for them.
        if (D3DMATRIX* slot = Slot(state)) *slot = *matrix;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        if (D3DMATRIX* slot = Slot(state)) *matrix = *slot;
        return D3D_OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override {
        gRecord->material = *material;
        return D3D_OK;
    }
    HRESULT GetMaterial(D3DMATERIAL8* material) override {
        *material = gRecord->material;
        return D3D_OK;
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override {
        // Only light 0 is recorded; other indices are accepted and forgotten.
        if (index == 0) gRecord->light0 = *light;
        return D3D_OK;
    }
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override {
        if (index == 0) *light = gRecord->light0;
        return D3D_OK;
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        if (index == 0) gRecord->light0Enabled = enable;
        return D3D_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override {
        *viewport = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0, 1};
        return D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT8*) override { return D3D_OK; }

    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**) override {
        // Every resource creation fails, so the code under test runs its no-resource paths.
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT SetVertexShader(DWORD) override { return D3D_OK; }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) override { return D3D_OK; }
    HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) override { return D3D_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) override {
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override { return D3D_OK; }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                          IDirect3DTexture8**) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                              IDirect3DCubeTexture8**) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE,
                                      IDirect3DSurface8**) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT GetRenderTarget(IDirect3DSurface8**) override { return D3DERR_NOTAVAILABLE; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override { return D3DERR_NOTAVAILABLE; }
    HRESULT SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*,
                      const POINT*) override {
        return D3DERR_NOTAVAILABLE;
    }
    void CapturePresentedFrames(bool) override {}
    // No frames are kept, so SaveFrame returns false under this device.
    bool GetPresentedFrame(const BYTE**, UINT*, UINT*) override { return false; }

private:
    D3DMATRIX* Slot(D3DTRANSFORMSTATETYPE state) {
        switch (state) {
            case D3DTS_WORLD:
                return &gRecord->world;
            case D3DTS_VIEW:
                return &gRecord->view;
            case D3DTS_PROJECTION:
                return &gRecord->projection;
            default:
                return nullptr;
        }
    }

    D3DPRESENT_PARAMETERS params_;
};

class ScriptedDirect3D final : public IDirect3D8 {
public:
    ~ScriptedDirect3D() override {
        if (gRecord) gRecord->direct3dReleased = true;
    }

    // The adapter count is simply the number of scripted adapters.
    UINT GetAdapterCount() override { return static_cast<UINT>(gScript.adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) override {
        if (adapter >= gScript.adapters.size()) return D3DERR_INVALIDCALL;
        // The memset leaves the zero terminator that strncpy may not write; longer descriptions
        // are cut to fit.
        std::memset(id, 0, sizeof *id);
        std::strncpy(id->Description, gScript.adapters[adapter].description.c_str(),
                     sizeof id->Description - 1);
        std::strncpy(id->Driver, "scripted", sizeof id->Driver - 1);
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT adapter) override {
        return adapter < gScript.adapters.size()
                   ? static_cast<UINT>(gScript.adapters[adapter].modes.size())
                   : 0;
    }
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
        if (adapter >= gScript.adapters.size() || mode >= gScript.adapters[adapter].modes.size())
            return D3DERR_INVALIDCALL;
        *out = gScript.adapters[adapter].modes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
        *mode = gScript.desktop;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT format, D3DFORMAT, BOOL) override {
        // Only the adapter format is checked, against usableFormats.
        return Has(adapter).usableFormats.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                              D3DFORMAT check) override {
        // Only depth-stencil checks can fail; every other usage is accepted.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            return Has(adapter).depthFormats.count(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return D3D_OK;
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                       D3DMULTISAMPLE_TYPE type) override {
        return Has(adapter).multiSampleTypes.count(type) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT target,
                                   D3DFORMAT depth) override {
        const ScriptedAdapter& a = Has(adapter);
        // D24S8 is matched against the render target through d24s8Formats. Any other depth format
        // only needs to be in depthFormats, whatever the target.
        if (depth == D3DFMT_D24S8) return a.d24s8Formats.count(target) ? D3D_OK : E_FAIL;
        return a.depthFormats.count(depth) ? D3D_OK : E_FAIL;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS8* caps) override {
        std::memset(caps, 0, sizeof *caps);
        caps->DevCaps = Has(adapter).devCaps;
        caps->VertexShaderVersion = Has(adapter).vertexShaderVersion;
        caps->MaxTextureWidth = caps->MaxTextureHeight = 2048;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        // The parameters and flags are recorded before any scripted failure, so failed attempts
        // show up too.
        gRecord->createParams.push_back(*params);
        gRecord->createFlags.push_back(flags);
        if (gScript.createFailures > 0) {
            --gScript.createFailures;
            *device = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        *device = new ScriptedDevice(*params);
        return D3D_OK;
    }

private:
    // An adapter index out of range gets a default-constructed adapter instead of indexing past
    // the vector.
    const ScriptedAdapter& Has(UINT adapter) {
        static const ScriptedAdapter none;
        return adapter < gScript.adapters.size() ? gScript.adapters[adapter] : none;
    }
};

// The adapter argument is ignored, and every call makes a new object.
IDirect3D8* CreateScripted(UINT) {
    return new ScriptedDirect3D;
}

ScriptedRecord gRecordStorage;

}  // namespace

ScopedScriptedDirect3D::ScopedScriptedDirect3D(ScriptedScript script) {
    // The script is installed for the devices made from here on, and each scope starts with an
    // empty record.
    gScript = std::move(script);
    gRecordStorage = ScriptedRecord{};
    gRecord = &gRecordStorage;
    SetDirect3DFactory(CreateScripted);
}

ScopedScriptedDirect3D::~ScopedScriptedDirect3D() {
    // Only the factory is removed; gRecord still points at the storage, so objects released later
    // still mark it.
    SetDirect3DFactory(nullptr);
}

ScriptedScript& ScopedScriptedDirect3D::Script() {
    return gScript;
}
ScriptedRecord& ScopedScriptedDirect3D::Record() {
    return gRecordStorage;
}

D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh) {
    // Fields in D3DDISPLAYMODE order: width, height, refresh rate, format.
    return D3DDISPLAYMODE{width, height, refresh, format};
}

ScriptedAdapter StandardAdapter() {
    ScriptedAdapter adapter;
    // Six modes: three sizes, each in two formats.
    for (auto size : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}}) {
        adapter.modes.push_back(Mode(size.first, size.second, D3DFMT_X8R8G8B8));
        adapter.modes.push_back(Mode(size.first, size.second, D3DFMT_R5G6B5));
    }
    return adapter;
}

// The Direct3D object on OpenGL: the one adapter, its modes and the answers of
// the Check* calls as the driver really offers them, and device creation.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d8.h"
#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "platform/gl_formats.h"
#include "platform/gl_vertex_format.h"
#include "platform/sdl_window.h"
#include "platform/system.h"

namespace {

// Display formats, the only ones the adapter format or a full-screen mode may use here.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

// Back buffers may also carry alpha, so A8R8G8B8 is accepted as a back buffer but refused as a
// display format.
bool IsBackBufferFormat(D3DFORMAT format) {
    return IsDisplayFormat(format) || format == D3DFMT_A8R8G8B8;
}

struct Resolution {
    UINT width, height;
};

// Offered when they fit the desktop: many displays report one mode only, and
// full screen can always be drawn at any of these and scaled.
const Resolution kUsualResolutions[] = {
    {640, 480},   {800, 600},   {1024, 576},  {1024, 768},  {1152, 864},
    {1280, 720},  {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024},
    {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050},
    {1920, 1080}, {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160},
};

// Exposes a single adapter, index 0, and methods taking an adapter index answer only for it. The
// mode list and the desktop mode are fixed at construction, and the GL context shared with each
// created device decides the Check* answers.
class GlDirect3D : public IDirect3D8 {
public:
    explicit GlDirect3D(GlContextPtr context) : context_(std::move(context)) { EnumerateModes(); }

    UINT GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD /*flags*/,
                                 D3DADAPTER_IDENTIFIER8* identifier) override {
        // The identifier is zeroed first, so fields left unset read as empty or zero; snprintf
        // cuts the GL renderer string to fit the description field.
        if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
        std::memset(identifier, 0, sizeof *identifier);
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL");
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                      context_->Driver().renderer.c_str());
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override {
        // Any other adapter has no modes rather than an error.
        return adapter == 0 ? UINT(modes_.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override {
        // Each size takes two consecutive indices: R5G6B5 at the even one and X8R8G8B8 at the odd
        // one.
        if (adapter != 0 || !displayMode || mode >= modes_.size()) return D3DERR_INVALIDCALL;
        *displayMode = modes_[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
        if (adapter != 0 || !displayMode) return D3DERR_INVALIDCALL;
        *displayMode = desktop_;
        return D3D_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, BOOL /*windowed*/) override {
        // The windowed flag does not change the answer. Display X8R8G8B8 with back buffer A8R8G8B8
        // passes, while display A8R8G8B8 fails because it is only a back-buffer format.
        if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        return IsDisplayFormat(displayFormat) && IsBackBufferFormat(backBufferFormat)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) {
            return D3DERR_NOTAVAILABLE;
        }
        // Depth usage is decided before the colour table is consulted: only plain surfaces
        // qualify, and only formats the context can render depth into.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            return resourceType == D3DRTYPE_SURFACE && context_->DepthFormatRenderable(checkFormat)
                       ? D3D_OK
                       : D3DERR_NOTAVAILABLE;
        }
        const GlFormat* format = FindGlFormat(checkFormat);
        // A software rasteriser still takes compressed pictures (a .dds file
        // holds them), but offers none, so the game keeps its pictures plain.
        const GlDriverInfo& driver = context_->Driver();
        // A nonzero bytesPerBlock marks a block-compressed format, which needs the driver's s3tc
        // support and a hardware rasteriser; formats absent from the table are refused outright.
        if (!format || (format->bytesPerBlock && (!driver.s3tc || driver.softwareRasteriser))) {
            return D3DERR_NOTAVAILABLE;
        }
        // Render targets are limited to the three back-buffer formats, so A4R4G4B4 can be a
        // texture but not a render target.
        if ((usage & D3DUSAGE_RENDERTARGET) && !IsBackBufferFormat(checkFormat)) {
            return D3DERR_NOTAVAILABLE;
        }
        // Volume textures, buffers and any other resource type are refused, even for formats in
        // the table.
        switch (resourceType) {
            case D3DRTYPE_TEXTURE:
            case D3DRTYPE_CUBETEXTURE:
            case D3DRTYPE_SURFACE:
                return D3D_OK;
            default:
                return D3DERR_NOTAVAILABLE;
        }
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                       BOOL /*windowed*/,
                                       D3DMULTISAMPLE_TYPE multiSample) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // Colour surfaces must use a back-buffer format, and depth surfaces any format with a GL
        // depth mapping.
        if (!IsBackBufferFormat(surfaceFormat) && !IsDepthFormat(surfaceFormat)) {
            return D3DERR_NOTAVAILABLE;
        }
        if (multiSample == D3DMULTISAMPLE_NONE) return D3D_OK;
        // Sample counts from 2 to 16 pass only up to the driver's maximum: with maxSamples 8,
        // D3DMULTISAMPLE_4_SAMPLES passes and D3DMULTISAMPLE_16_SAMPLES fails.
        return multiSample >= 2 && multiSample <= 16 &&
                       int(multiSample) <= context_->Driver().maxSamples
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) ||
            !IsBackBufferFormat(renderTargetFormat)) {
            return D3DERR_NOTAVAILABLE;
        }
        // Any depth buffer OpenGL can render with goes with any colour buffer.
        return context_->DepthFormatRenderable(depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // Zeroing first reports every cap not set below as absent; pixel shader version 0 means
        // none are offered, and vertex shaders report version 1.1.
        std::memset(caps, 0, sizeof *caps);
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->AdapterOrdinal = 0;
        caps->DevCaps = D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps->MaxTextureWidth = caps->MaxTextureHeight = DWORD(context_->Driver().maxTextureSize);
        caps->MaxSimultaneousTextures = kMaxTextureStages;
        caps->MaxTextureBlendStages = kMaxTextureStages;
        caps->MaxActiveLights = kMaxLights;
        caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
        caps->PixelShaderVersion = 0;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD /*behaviorFlags*/,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        if (!params) return D3DERR_INVALIDCALL;
        // The window falls back from the one in the parameters to the focus window and then to the
        // game window, and it must wrap the same SDL window the GL context was created on, since
        // the device draws through that context.
        HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
        if (!window) window = GameWindow();
        if (!window || SdlWindowOf(window) != context_->Window()) return D3DERR_INVALIDCALL;
        auto* created = new GlDevice(this, context_, window);
        // A device that fails to initialise from the parameters is released, not returned.
        if (!created->Initialise(params)) {
            created->Release();
            return D3DERR_NOTAVAILABLE;
        }
        *device = created;
        return D3D_OK;
    }

private:
    void EnumerateModes() {
        int desktopWidth = 0, desktopHeight = 0;
        GetDesktopSize(&desktopWidth, &desktopHeight);
        SDL_DisplayMode current{};
        // SDL returns 0 on success. If the desktop mode cannot be read, the refresh rate is 0 and
        // the format is X8R8G8B8; only a 16-bit desktop reports R5G6B5.
        const bool known = SDL_GetDesktopDisplayMode(0, &current) == 0;
        desktop_.Width = UINT(desktopWidth);
        desktop_.Height = UINT(desktopHeight);
        desktop_.RefreshRate = known ? UINT(current.refresh_rate) : 0;
        desktop_.Format =
            (known && SDL_BITSPERPIXEL(current.format) == 16) ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;

        std::vector<Resolution> sizes;
        const int count = SDL_GetNumDisplayModes(0);
        // Every positive size SDL lists for display 0 is collected, duplicates included, and the
        // desktop size is added even when SDL lists none.
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
                sizes.push_back({UINT(mode.w), UINT(mode.h)});
            }
        }
        sizes.push_back({desktop_.Width, desktop_.Height});
        // On a 1920x1080 desktop, every usual size from 640x480 to 1920x1080 is added, but not
        // 1600x1200 or 1920x1200, whose height exceeds 1080.
        for (const Resolution& usual : kUsualResolutions) {
            if (usual.width <= desktop_.Width && usual.height <= desktop_.Height) {
                sizes.push_back(usual);
            }
        }
        // Sorting by width, then height, puts equal sizes next to each other, so comparing each
        // size with the last mode pushed is enough to drop duplicates.
        std::sort(sizes.begin(), sizes.end(), [](const Resolution& a, const Resolution& b) {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        });
        for (const Resolution& size : sizes) {
            // A zero width or height is skipped, which covers desktop dimensions left at their
            // initial 0.
            if (size.width == 0 || size.height == 0) continue;
            if (!modes_.empty() && modes_.back().Width == size.width &&
                modes_.back().Height == size.height) {
                continue;
            }
            // Each size yields two modes, in this order and both at the desktop refresh rate,
            // which gives the even/odd layout EnumAdapterModes returns.
            modes_.push_back({size.width, size.height, desktop_.RefreshRate, D3DFMT_R5G6B5});
            modes_.push_back({size.width, size.height, desktop_.RefreshRate, D3DFMT_X8R8G8B8});
        }
    }

    GlContextPtr context_;
    D3DDISPLAYMODE desktop_{};
    std::vector<D3DDISPLAYMODE> modes_;
};

IDirect3D8* CreateGlDirect3D(UINT sdkVersion) {
    // An SDK version other than the one built against gives null, as do a missing game window and
    // a failed GL context.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    HWND window = GameWindow();
    if (!window) return nullptr;
    GlContextPtr context = GlContext::Create(SdlWindowOf(window));
    if (!context) return nullptr;
    return new GlDirect3D(std::move(context));
}

Direct3DFactory& Factory() {
    // A function-local static, so the default factory is in place before the first Direct3DCreate8
    // call.
    static Direct3DFactory factory = CreateGlDirect3D;
    return factory;
}

}  // namespace

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    // Goes through the replaceable factory, so one set with SetDirect3DFactory is used instead of
    // the GL object.
    return Factory()(sdkVersion);
}

void SetDirect3DFactory(Direct3DFactory factory) {
    // Passing null restores the GL factory, so the factory is never left null.
    Factory() = factory ? factory : CreateGlDirect3D;
}

bool ParseFvf(DWORD fvf, FvfLayout* layout) {
    *layout = FvfLayout{};
    UINT offset = 0;
    // Only XYZ, 12 bytes, and XYZRHW, 16 bytes and already transformed, are accepted.
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            offset = 12;
            break;
        case D3DFVF_XYZRHW:
            offset = 16;
            layout->pretransformed = true;
            break;
        default:
            return false;  // no position, or blend weights
    }
    if (fvf & D3DFVF_NORMAL) {
        layout->normalOffset = int(offset);
        offset += 12;
    }
    // Point size takes 4 bytes in the vertex, but its offset is not recorded.
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout->diffuseOffset = int(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout->specularOffset = int(offset);
        offset += 4;
    }
    // XYZ|NORMAL|DIFFUSE|TEX1 with set 0 coded 0 gives the normal at 12, diffuse at 24, two floats
    // at 28 and stride 36.
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // More than 8 sets would overrun the texture coordinate arrays, so such a format is refused.
    if (sets > 8) return false;
    // Each set's 2-bit code sits at bit 16 + 2*set; codes 0, 1, 2 and 3 mean 2, 3, 4 and 1 floats.
    static const UINT kSizeOfCode[4] = {2, 3, 4, 1};
    for (UINT set = 0; set < sets; ++set) {
        const UINT size = kSizeOfCode[(fvf >> (16 + set * 2)) & 3];
        layout->texCoordOffset[set] = offset;
        layout->texCoordSize[set] = size;
        offset += size * 4;
    }
    layout->texCoordCount = sets;
    layout->stride = offset;
    return true;
}

UINT FvfStride(DWORD fvf) {
    FvfLayout layout;
    // Any format ParseFvf refuses has stride 0.
    return ParseFvf(fvf, &layout) ? layout.stride : 0;
}

/*
 * Finds the Direct3D 8 adapters and their usable display modes, then creates or resets the device
 * from the chosen settings. EnumerateAdapters must run first: it creates the Direct3D object,
 * fills the adapter table through EnumerateAdapter and takes starting settings from the first
 * adapter, which the settings file may then override. FillPresentParams turns the settings into
 * present parameters with depth and multisample fallbacks, and CreateDevice and ResetDevice each
 * retry once in a reduced safe mode. Brightness is applied as a gamma ramp, and Shutdown writes a
 * linear ramp before releasing the device and then the Direct3D object.
 */
#include "video/video_system.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/log_file.h"
#include "platform/system.h"

namespace {

// Program-defined HRESULTs that ShowError maps to its messages.
constexpr HRESULT kErrorNoDirect3D = static_cast<HRESULT>(0x82000001u);
constexpr HRESULT kErrorNoDevices = static_cast<HRESULT>(0x82000003u);

// The order matches the depthOk slots and the 16, 24 and 32 of DepthBitsOf.
const D3DFORMAT kDepthFormats[3] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};

// Only these two formats count as 32-bit; BitCountOf reports every other format as 16.
bool Is32Bit(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// Modes narrower than 640 or lower than 480 are dropped, and of the rest only
// the widths the menus know: 1152 x 864 and 1280 x 1024 are left out on purpose.
// The wide 1280 x 720 (16:9) and 1280 x 800 (16:10) are offered besides.
bool AcceptedResolution(UINT width, UINT height) {
    if (width < 640 || height < 480) return false;
    if (width == 1280 && (height == 720 || height == 800)) return true;
    // Widths 640, 800 and 1024 pass at any height of 480 or more, so 1024 x 600 is kept; every
    // width above 1280 passes too.
    return width == 640 || width == 800 || width == 1024 || (width == 1280 && height == 768) ||
           width > 1280;
}

}  // namespace

int BitCountOf(D3DFORMAT format) {
    return Is32Bit(format) ? 32 : 16;
}

D3DMULTISAMPLE_TYPE MultiSampleTypeAt(int index) {
    // Index 0 means no multisampling, and each index k above 0 is type k + 1, skipping the value
    // 1, which Direct3D 8 does not define.
    return static_cast<D3DMULTISAMPLE_TYPE>(index == 0 ? 0 : index + 1);
}

VideoSystem::VideoSystem() {
    std::memset(adapters, 0, sizeof adapters);
}

void VideoSystem::Log(const char* line) {
    if (log) log->Write(line);
}

bool VideoSystem::EnumerateAdapters() {
    direct3d = Direct3DCreate8(D3D_SDK_VERSION);
    // Without a Direct3D object nothing else can run, so the error box is shown and false is
    // returned.
    if (!direct3d) {
        ShowError(kErrorNoDirect3D);
        return false;
    }
    // The first byte is 0xD1 (a Cyrillic capital Es), not a Latin 'C', as in every log players
    // sent.
    Log("\xD1reate D3D complete");

    adapterCount = 0;
    const UINT count = direct3d->GetAdapterCount();
    // At most kMaxAdapters adapters are kept. EnumerateAdapter only counts an adapter that has a
    // mode, so an adapter with none is overwritten by the next.
    for (UINT i = 0; i < count && adapterCount < kMaxAdapters; ++i) EnumerateAdapter(i);

    // The desktop mode is kept to choose the windowed back buffer format.
    direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode);

    if (adapterCount == 0) {
        Log("Cant Enumerate Device List");
        direct3d->Release();
        direct3d = nullptr;
        ShowError(kErrorNoDevices);
        return false;
    }
    Log("Enumerate Device List complete");

    // Starting settings come from the first kept adapter's first mode, which is the smallest
    // resolution after sorting. Depth takes the best format that adapter reported, with D16 as the
    // last resort.
    const AdapterInfo& first = adapters[0];
    currentAdapter = 0;
    settings.windowed = 0;
    settings.multiSample = D3DMULTISAMPLE_NONE;
    settings.width = static_cast<int>(first.modes[0].width);
    settings.height = static_cast<int>(first.modes[0].height);
    settings.format = first.modes[0].format;
    settings.bitCount = BitCountOf(settings.format);
    brightness = 100;
    settings.depthFormat = first.depthOk[2]   ? D3DFMT_D32
                           : first.depthOk[1] ? D3DFMT_D24X8
                                              : D3DFMT_D16;
    return true;
}

void VideoSystem::EnumerateAdapter(UINT index) {
    // The slot at adapterCount is filled in place and kept only if it ends up with modes.
    AdapterInfo& info = adapters[adapterCount];
    std::memset(&info, 0, sizeof info);
    direct3d->GetAdapterIdentifier(index, 0, &info.identifier);

    ModeInfo scratchModes[kMaxScratchModes];
    int scratchModeCount = 0;
    D3DFORMAT scratchFormats[kMaxScratchFormats];
    int scratchFormatCount = 0;

    const UINT modeCount = direct3d->GetAdapterModeCount(index);
    for (UINT m = 0; m < modeCount; ++m) {
        D3DDISPLAYMODE mode;
        if (FAILED(direct3d->EnumAdapterModes(index, m, &mode))) continue;
        if (!AcceptedResolution(mode.Width, mode.Height)) continue;
        // Modes that differ only in refresh rate collapse into one entry.
        const bool known =
            std::any_of(scratchModes, scratchModes + scratchModeCount, [&](const ModeInfo& seen) {
                return seen.width == mode.Width && seen.height == mode.Height &&
                       seen.format == mode.Format;
            });
        // Modes or formats beyond the scratch capacity are dropped.
        if (!known && scratchModeCount < kMaxScratchModes) {
            scratchModes[scratchModeCount++] = ModeInfo{mode.Width, mode.Height, mode.Format};
        }
        const bool knownFormat = std::find(scratchFormats, scratchFormats + scratchFormatCount,
                                           mode.Format) != scratchFormats + scratchFormatCount;
        if (!knownFormat && scratchFormatCount < kMaxScratchFormats) {
            scratchFormats[scratchFormatCount++] = mode.Format;
        }
    }
    // The ordering ignores format, so modes of the same size but different formats may come out in
    // either order; the swap below then orders them.
    std::sort(scratchModes, scratchModes + scratchModeCount,
              [](const ModeInfo& a, const ModeInfo& b) {
                  return a.width != b.width ? a.width < b.width : a.height < b.height;
              });

    direct3d->GetDeviceCaps(index, D3DDEVTYPE_HAL, &info.caps);
    info.deviceName = "HAL";
    info.modeCount = 0;

    bool usable[kMaxScratchFormats] = {};
    for (int f = 0; f < scratchFormatCount; ++f) {
        const D3DFORMAT format = scratchFormats[f];
        // A format is usable when the HAL accepts it as both display and back buffer format in
        // full screen.
        usable[f] =
            SUCCEEDED(direct3d->CheckDeviceType(index, D3DDEVTYPE_HAL, format, format, FALSE));
        if (!usable[f]) continue;
        // Depth and multisample flags are set when any usable format supports them; they are not
        // kept per format.
        for (int d = 0; d < 3; ++d) {
            if (SUCCEEDED(direct3d->CheckDeviceFormat(index, D3DDEVTYPE_HAL, format,
                                                      D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                      kDepthFormats[d])) &&
                SUCCEEDED(direct3d->CheckDepthStencilMatch(index, D3DDEVTYPE_HAL, format, format,
                                                           kDepthFormats[d]))) {
                info.depthOk[d] = 1;
            }
        }
        for (int k = 0; k < kMultiSampleTypes; ++k) {
            if (SUCCEEDED(direct3d->CheckDeviceMultiSampleType(index, D3DDEVTYPE_HAL, format, FALSE,
                                                               MultiSampleTypeAt(k)))) {
                info.multiSampleOk[k] = 1;
            }
        }
    }

    // Only modes whose format passed the device check are kept, in sorted order, up to kMaxModes.
    for (int m = 0; m < scratchModeCount; ++m) {
        for (int f = 0; f < scratchFormatCount; ++f) {
            if (!usable[f] || scratchModes[m].format != scratchFormats[f]) continue;
            if (info.modeCount >= kMaxModes) continue;
            ModeInfo* modes = info.modes;
            const int added = info.modeCount++;
            modes[added] = scratchModes[m];
            // For every resolution the 16-bit mode comes first.
            if (added > 0 && modes[added].width == modes[added - 1].width &&
                modes[added].height == modes[added - 1].height &&
                Is32Bit(modes[added - 1].format) && !Is32Bit(modes[added].format)) {
                std::swap(modes[added], modes[added - 1]);
            }
        }
    }
    if (info.modeCount > 0) ++adapterCount;
}

void VideoSystem::FillPresentParams(HWND window, bool retryWith16Bit) {
    D3DPRESENT_PARAMETERS& params = presentParams;
    std::memset(&params, 0, sizeof params);
    // In a window the back buffer follows the desktop format, with 24-bit R8G8B8 replaced by
    // R5G6B5.
    if (settings.windowed) {
        // The window takes the chosen mode's size. The back buffer is that size
        // whatever the window manager makes of the window: it is stretched over it.
        const int width = settings.width > 0 ? settings.width : 800;
        const int height = settings.height > 0 ? settings.height : 600;
        SetWindowClientSize(window, width, height);
        params.Windowed = TRUE;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.BackBufferFormat =
            desktopMode.Format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktopMode.Format;
        params.BackBufferCount = 1;
        params.FullScreen_RefreshRateInHz = 0;
        params.BackBufferWidth = static_cast<UINT>(width);
        params.BackBufferHeight = static_cast<UINT>(height);
    } else {
        params.Windowed = FALSE;
        params.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
        // Full screen uses the chosen mode's size and format.
        params.BackBufferFormat = settings.format;
        params.BackBufferCount = 1;
        params.BackBufferWidth = static_cast<UINT>(settings.width);
        params.BackBufferHeight = static_cast<UINT>(settings.height);
    }
    params.hDeviceWindow = nullptr;
    params.MultiSampleType = settings.multiSample;
    params.EnableAutoDepthStencil = TRUE;
    // The preferred depth format only travels through video.ini; the device always asks D24S8.
    params.AutoDepthStencilFormat = D3DFMT_D24S8;

    // If D24S8 does not fit the back buffer format, a CreateDevice call switches the back buffer
    // to R5G6B5 and tests again. It keeps that format even when the test fails, and depth drops to
    // D16 whenever no match is found.
    if (FAILED(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, params.BackBufferFormat,
                                                params.BackBufferFormat, D3DFMT_D24S8))) {
        bool matched = false;
        if (retryWith16Bit) {
            params.BackBufferFormat = D3DFMT_R5G6B5;
            matched = SUCCEEDED(direct3d->CheckDepthStencilMatch(
                0, D3DDEVTYPE_HAL, params.BackBufferFormat, params.BackBufferFormat, D3DFMT_D24S8));
        }
        if (!matched) params.AutoDepthStencilFormat = D3DFMT_D16;
    }
    // Multisampling is checked last, against the final back buffer format, and is turned off if
    // that format cannot do it.
    if (FAILED(direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, params.BackBufferFormat,
                                                    FALSE, params.MultiSampleType))) {
        params.MultiSampleType = D3DMULTISAMPLE_NONE;
    }
}

namespace {

// Keeps the windowed flag and the swap effect, and shrinks everything else to 640 x 480, 16-bit
// colour, D16 depth and no multisampling.
void ApplySafeMode(D3DPRESENT_PARAMETERS* params) {
    params->MultiSampleType = D3DMULTISAMPLE_NONE;
    params->AutoDepthStencilFormat = D3DFMT_D16;
    params->BackBufferFormat = D3DFMT_R5G6B5;
    params->BackBufferWidth = 640;
    params->BackBufferHeight = 480;
}

}  // namespace

int VideoSystem::CreateDevice(HWND window) {
    // Returns 0 when a device was made and 2 when none could be.
    if (!direct3d) return 2;
    FillPresentParams(window, true);

    const AdapterInfo& adapter = adapters[currentAdapter];
    // Hardware vertex processing is requested only when the adapter reports both the device
    // capability and vertex shader 1.0 or better.
    const bool hardware = (adapter.caps.DevCaps & D3DDEVCAPS_EXECUTEVIDEOMEMORY) != 0 &&
                          adapter.caps.VertexShaderVersion >= D3DVS_VERSION(1, 0);
    const DWORD flags =
        hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    if (SUCCEEDED(
            direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &presentParams, &device))) {
        ApplyBrightness();
        return 0;
    }
    // Cleared before the retry, so the device is null whenever 2 is returned.
    device = nullptr;
    Log("Cant create HAL D3D_Device, try use safe mode.");
    // The safe-mode retry also falls back to software vertex processing.
    ApplySafeMode(&presentParams);
    if (SUCCEEDED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParams,
                                         &device))) {
        ApplyBrightness();
        return 0;
    }
    device = nullptr;
    Log("Cant create any HAL D3D_Device!");
    return 2;
}

int VideoSystem::ResetDevice(HWND window) {
    if (!direct3d || !device) return 2;
    // A reset does not try the 16-bit back buffer when D24S8 fails; depth goes straight to D16.
    FillPresentParams(window, false);
    if (SUCCEEDED(device->Reset(&presentParams))) return 0;
    Log("Cant create HAL D3D_Device, try use safe mode.");
    ApplySafeMode(&presentParams);
    if (SUCCEEDED(device->Reset(&presentParams))) return 0;
    Log("Cant create any HAL D3D_Device!");
    return 2;
}

void VideoSystem::ApplyBrightness() {
    if (!device) return;
    D3DGAMMARAMP ramp;
    device->GetGammaRamp(&ramp);
    for (int i = 0; i < 256; ++i) {
        int entry;
        if (brightness <= 100) {
            // At brightness 100 or less the ramp rises linearly from 0. Brightness 100 gives steps
            // of 256 (top 65280), and 50 gives steps of 156 (top 39780).
            const int step = 256 - 2 * (100 - brightness);
            entry = step * i;
        } else {
            // Above 100 the ramp is anchored at the top and its bottom rises. Brightness 150 gives
            // a step of 181, so entries run from 65355 - 181 * 255 = 19200 up to 65355.
            const int step = static_cast<int>(256.0 - (brightness - 100) * 1.5);
            // 65355, not 65535: the brightest setting never quite reaches full white.
            entry = 65355 - step * (255 - i);
        }
        const WORD value = static_cast<WORD>(entry);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = value;
    }
    device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

void VideoSystem::Shutdown() {
    if (device) {
        D3DGAMMARAMP ramp;
        device->GetGammaRamp(&ramp);
        for (int i = 0; i < 256; ++i) {
            // Writes the linear ramp, the same one brightness 100 gives, before the device is
            // released.
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(256 * i);
        }
        device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
        // The device is released before the Direct3D object that created it.
        device->Release();
        device = nullptr;
    }
    if (direct3d) {
        direct3d->Release();
        direct3d = nullptr;
    }
}

// Logs the message, shows it in a modal box and hands the code back for the caller to return.
HRESULT VideoSystem::ShowError(HRESULT code) {
    const char* message = nullptr;
    if (code == kErrorNoDirect3D) {
        message =
            "Could not initialize Direct3D. You may\n"
            "want to check that the latest version of\n"
            "DirectX is correctly installed on your\n"
            "system.";
    } else if (code == kErrorNoDevices) {
        message =
            "Could not find any compatible Direct3D\n"
            "devices.";
    } else {
        message = "Unknown video error.";
    }
    Log(message);
    MessageBoxA(nullptr, message, "Error!", MB_ICONERROR);
    return code;
}

int VideoSystem::FindMode(const VideoSettings& copy) const {
    const AdapterInfo& adapter = adapters[currentAdapter];
    for (int i = 0; i < adapter.modeCount; ++i) {
        const ModeInfo& mode = adapter.modes[i];
        // Matches on bit count, not exact format, and returns the first match, or -1 when none
        // matches.
        if (static_cast<int>(mode.width) == copy.width &&
            static_cast<int>(mode.height) == copy.height &&
            BitCountOf(mode.format) == copy.bitCount) {
            return i;
        }
    }
    return -1;
}

void VideoSystem::NextMode(VideoSettings* copy) const {
    const AdapterInfo& adapter = adapters[currentAdapter];
    if (adapter.modeCount == 0) return;
    const int found = FindMode(*copy);
    // Wraps around: with 5 modes, the one after the last is mode 0, and a copy that matches no
    // mode starts at mode 0.
    const int next = found < 0 ? 0 : (found + 1) % adapter.modeCount;
    const ModeInfo& mode = adapter.modes[next];
    copy->width = static_cast<int>(mode.width);
    copy->height = static_cast<int>(mode.height);
    copy->format = mode.format;
    copy->bitCount = BitCountOf(mode.format);
}

void VideoSystem::PreviousMode(VideoSettings* copy) const {
    const AdapterInfo& adapter = adapters[currentAdapter];
    if (adapter.modeCount == 0) return;
    const int found = FindMode(*copy);
    // A copy that matches no mode, or that matches the first mode, steps back to the last mode.
    const int previous = found <= 0 ? adapter.modeCount - 1 : found - 1;
    const ModeInfo& mode = adapter.modes[previous];
    copy->width = static_cast<int>(mode.width);
    copy->height = static_cast<int>(mode.height);
    copy->format = mode.format;
    copy->bitCount = BitCountOf(mode.format);
}

bool IsWeakAdapterDescription(const char* description) {
    char copy[256];
    // The description is copied into a bounded buffer of at most 255 characters with a forced
    // terminator; null reads as empty.
    std::strncpy(copy, description ? description : "", sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    // A plain, case-sensitive substring test for either text.
    return std::strstr(copy, "GeForce2") != nullptr || std::strstr(copy, "GeForce4 44") != nullptr;
}

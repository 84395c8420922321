#pragma once
// Owns the Direct3D object and the device: adapter and mode enumeration,
// "video.ini", device creation with its fallbacks, reset, brightness and release.

#include "platform/d3d8.h"

class LogFile;

// The seven settings the options screen copies as one block.
struct VideoSettings {
    int width = 0;
    int height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DFORMAT depthFormat = D3DFMT_D16;
    D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
    int windowed = 0;
    int bitCount = 0;
};

struct ModeInfo {
    UINT width;
    UINT height;
    D3DFORMAT format;
};

constexpr int kMaxAdapters = 10;
constexpr int kMaxModes = 150;
constexpr int kMaxScratchModes = 100;
constexpr int kMaxScratchFormats = 20;
constexpr int kMultiSampleTypes = 16;  // 0, 2, 3, ... 16

struct AdapterInfo {
    D3DADAPTER_IDENTIFIER8 identifier;
    D3DCAPS8 caps;
    const char* deviceName;
    int modeCount;
    ModeInfo modes[kMaxModes];
    int multiSampleOk[kMultiSampleTypes];
    int depthOk[3];  // D16, D24X8, D32
};

// 32 for the two 32-bit back-buffer formats, else 16.
int BitCountOf(D3DFORMAT format);
// The multisample type of list index k (0 -> none, k >= 1 -> k + 1).
D3DMULTISAMPLE_TYPE MultiSampleTypeAt(int index);

class VideoSystem {
public:
    VideoSettings settings;
    int brightness = 100;
    AdapterInfo adapters[kMaxAdapters];
    int adapterCount = 0;
    int currentAdapter = 0;
    IDirect3D8* direct3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DDISPLAYMODE desktopMode = {};
    D3DPRESENT_PARAMETERS presentParams = {};
    LogFile* log = nullptr;

    VideoSystem();
    VideoSystem(const VideoSystem&) = delete;
    VideoSystem& operator=(const VideoSystem&) = delete;

    // False when there is no Direct3D object or no adapter with a usable mode
    // (the error box has then been shown).
    bool EnumerateAdapters();
    void ReadSettings();
    void SetDefaults();
    void WriteSettings();
    int CreateDevice(HWND window);
    int ResetDevice(HWND window);
    void ApplyBrightness();
    void Shutdown();
    HRESULT ShowError(HRESULT code);
    void NextMode(VideoSettings* copy) const;
    void PreviousMode(VideoSettings* copy) const;

    const AdapterInfo& CurrentAdapter() const { return adapters[currentAdapter]; }
    // Back-buffer size of the last create or reset.
    UINT BackBufferWidth() const { return presentParams.BackBufferWidth; }
    UINT BackBufferHeight() const { return presentParams.BackBufferHeight; }
    D3DFORMAT BackBufferFormat() const { return presentParams.BackBufferFormat; }

private:
    void Log(const char* line);
    void EnumerateAdapter(UINT index);
    void AcceptSettings(int fullScreen, bool fullScreenParsed, int width, int height, int bitCount,
                        bool modeParsed, int depthBits, int multiSample);
    void FillPresentParams(HWND window, bool retryWith16Bit);
    int FindMode(const VideoSettings& copy) const;
};

// True for the two low-end chips the race turns effects down for.
bool IsWeakAdapterDescription(const char* description);

// The one video system (defined by the frame).
extern VideoSystem gVideoSystem;

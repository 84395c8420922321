#pragma once
// Pictures and files for the texture tests, made with the content tool's
// writers, and a device wrapper that makes chosen creations fail.

#include <functional>
#include <string>
#include <vector>

#include "formats/bmp_tga.h"
#include "formats/codecs.h"
#include "formats/dds.h"
#include "formats/image.h"
#include "platform/d3d8.h"
#include "platform/image_convert.h"
#include "support/forwarding_device.h"

// 16 x 8, four solid quadrants of 8 x 4 (whole DXT blocks): red, green / blue, white.
// Alpha 255 except the white quadrant, which is 0x80 where withAlpha is set.
inline formats::Image Quadrants(bool withAlpha = false) {
    formats::Image image(16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint32_t colour =
                y < 4 ? (x < 8 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 8 ? 0xFF0000FFu : 0xFFFFFFFFu);
            if (withAlpha && y >= 4 && x >= 8) colour = 0x80FFFFFFu;
            image.Set(x, y, colour);
        }
    }
    return image;
}

inline std::string AsString(const formats::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A DDS header for uncompressed pixels with the given masks, followed by `pixels`.
inline std::string UncompressedDds(uint32_t width, uint32_t height, uint32_t bits, uint32_t r,
                                   uint32_t g, uint32_t b, uint32_t a, const std::string& pixels,
                                   uint32_t mipCount = 1) {
    formats::ByteWriter w;
    w.Text("DDS ");
    w.U32(124);
    w.U32(0x1 | 0x2 | 0x4 | 0x1000 | 0x8 | (mipCount > 1 ? 0x20000 : 0));
    w.U32(height);
    w.U32(width);
    w.U32(width * bits / 8);
    w.U32(0);
    w.U32(mipCount);
    for (int i = 0; i < 11; ++i) w.U32(0);
    w.U32(32);
    w.U32(0x40 | (a ? 0x1 : 0));
    w.U32(0);
    w.U32(bits);
    w.U32(r);
    w.U32(g);
    w.U32(b);
    w.U32(a);
    w.U32(0x1000);
    for (int i = 0; i < 4; ++i) w.U32(0);
    return AsString(w.Take()) + pixels;
}

// Reads a whole level back as RGBA.
inline RgbaImage ReadLevel(IDirect3DTexture8* texture, UINT level) {
    RgbaImage image;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->GetLevelDesc(level, &desc)) ||
        FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) {
        return image;
    }
    DecodePixels(static_cast<const BYTE*>(locked.pBits), locked.Pitch, desc.Format, desc.Width,
                 desc.Height, &image);
    texture->UnlockRect(level);
    return image;
}

inline uint32_t Argb(const RgbaImage& image, UINT x, UINT y) {
    const BYTE* p = image.At(x, y);
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Forwards everything to a real device; CreateTexture and
// CreateDepthStencilSurface consult `fail` first.
class FaultyDevice final : public ForwardingDevice {
public:
    // Returns the failure for a creation, or D3D_OK to let it through.
    using Rule = std::function<HRESULT(UINT width, UINT height, D3DFORMAT format, DWORD usage)>;

    FaultyDevice(IDirect3DDevice8* real, Rule rule)
        : ForwardingDevice(real), rule_(std::move(rule)) {}

    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override {
        const HRESULT forced = rule_(w, h, format, usage);
        if (FAILED(forced)) return forced;
        return real_->CreateTexture(w, h, levels, usage, format, pool, texture);
    }
    HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                      IDirect3DSurface8** surface) override {
        const HRESULT forced = rule_(w, h, format, D3DUSAGE_DEPTHSTENCIL);
        if (FAILED(forced)) return forced;
        return real_->CreateDepthStencilSurface(w, h, format, ms, surface);
    }

private:
    Rule rule_;
};

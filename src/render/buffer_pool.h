#pragma once
// The one owner of vertex and index buffers. Callers hold integer handles
// (slot indices, -1 = none) and pass them back for filling, binding and
// release; every buffer lives in the managed pool, so a device reset keeps it.

#include <array>

#include "platform/d3d8.h"

// The vertex formats the game draws with, by their FVF codes.
constexpr DWORD kFvfScreen = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;              // 324
constexpr DWORD kFvfWorld = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 338
constexpr DWORD kFvfMesh = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;   // 594

// A vertex of FVF 324: back-buffer pixels, depth 0..1, reciprocal w.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "FVF 324 is 28 bytes a vertex");

// Where screen quads are placed: the whole viewport, or on a screen wider
// than 4:3 a 4:3 part of it at its left edge, in its middle or at its right
// edge, so that menus and overlays keep their proportions.
enum class QuadFrame { kWhole, kLeft, kCentre, kRight };

// The frame an overlay piece centred at x (a fraction of the 4:3 screen)
// keeps to: the left or right third to that edge, the rest to the middle.
inline QuadFrame FrameAnchoredAt(float centreX) {
    if (centreX < 1.0f / 3.0f) return QuadFrame::kLeft;
    if (centreX > 2.0f / 3.0f) return QuadFrame::kRight;
    return QuadFrame::kCentre;
}

class BufferPool {
public:
    static constexpr int kSlots = 10000;

    // Stores both, reads the viewport the screen quads are placed in.
    void BindDevice(IDirect3DDevice8* device, HWND window);

    // A handle of -1 or outside the used slots takes the first free slot (or a
    // new one); a used slot's handle has its old buffer released and replaced.
    // A buffer the device refuses leaves the slot in use and empty: drawing
    // with it draws nothing. False then, or when every slot is taken (handle -1).
    bool CreateVertexBuffer(int* handle, DWORD fvf, UINT vertexCount);
    bool CreateIndexBuffer(int* handle, UINT indexCount);
    void ReleaseVertexBuffer(int handle);
    void ReleaseIndexBuffer(int handle);

    // Whole-buffer locks; null for a handle without a buffer.
    BYTE* LockVertices(int handle);
    void UnlockVertices(int handle);
    BYTE* LockIndices(int handle);
    void UnlockIndices(int handle);
    // Copies at most the buffer's size.
    void FillVertices(int handle, const void* data, UINT bytes);
    void FillIndices(int handle, const void* data, UINT bytes);

    // An empty or unknown handle unbinds the stream (or indices), so a draw
    // after it draws nothing rather than stale geometry.
    void UseVertices(UINT stream, int handle);
    void UseIndices(int handle);

    // Writes a screen rectangle into the four vertices of a FVF 324 buffer:
    // bottom-left, top-left, bottom-right, top-right, for a triangle strip.
    // Positions are fractions of the viewport; z and rhw stay as the caller set them.
    void FillQuad(int handle, float x, float y, float w, float h, D3DCOLOR colour, float uLeft,
                  float vTop, float uRight, float vBottom);
    // The same rectangle turned by angle degrees about its centre (cx, cy),
    // corrected for a 4:3 screen.
    void FillRotatedQuad(int handle, float angle, float cx, float cy, float w, float h,
                         D3DCOLOR colour, float uLeft, float vTop, float uRight, float vBottom);

    // Kept for the frame's order; the pool's buffers outlive a reset.
    void Release() {}
    // Every buffer released and every slot freed (at exit, and between tests).
    void ReleaseAll();
    // Forgets the device once it is gone; calls without one do nothing.
    void Unbind() {
        device_ = nullptr;
        window_ = nullptr;
    }

    const D3DVIEWPORT8& Viewport() const { return viewport_; }
    // The quads filled from now on go into this frame (kWhole after binding).
    void SetQuadFrame(QuadFrame frame) { frame_ = frame; }
    QuadFrame CurrentQuadFrame() const { return frame_; }
    // Off, every frame is the whole viewport: the 4:3 picture stretched.
    void SetKeepFourThree(bool keep) { keepFourThree_ = keep; }
    // A frame's left edge and width in back-buffer pixels.
    void FrameSpan(QuadFrame frame, float* left, float* width) const;
    int UsedVertexSlots() const { return vertexUsed_; }
    int UsedIndexSlots() const { return indexUsed_; }
    IDirect3DVertexBuffer8* VertexBuffer(int handle) const;
    IDirect3DIndexBuffer8* IndexBuffer(int handle) const;

private:
    struct VertexSlot {
        DWORD fvf = 0;
        UINT stride = 0;
        UINT bytes = 0;
        IDirect3DVertexBuffer8* buffer = nullptr;
        bool inUse = false;
    };
    struct IndexSlot {
        UINT bytes = 0;
        IDirect3DIndexBuffer8* buffer = nullptr;
        bool inUse = false;
    };

    template <typename Slot>
    static int ChooseSlot(std::array<Slot, kSlots>& slots, int* used, int handle);
    // The four corners in viewport fractions, in strip order.
    void WriteQuad(int handle, const float (&fx)[4], const float (&fy)[4], D3DCOLOR colour,
                   float uLeft, float vTop, float uRight, float vBottom);

    IDirect3DDevice8* device_ = nullptr;
    HWND window_ = nullptr;
    D3DVIEWPORT8 viewport_ = {};
    QuadFrame frame_ = QuadFrame::kWhole;
    bool keepFourThree_ = true;
    std::array<VertexSlot, kSlots> vertices_;
    std::array<IndexSlot, kSlots> indices_;
    int vertexUsed_ = 0;
    int indexUsed_ = 0;
};

extern BufferPool gBufferPool;

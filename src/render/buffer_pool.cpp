/*
 * Owns fixed tables of vertex and index buffer slots and hands out slot indices as handles.
 * Creation picks or reuses a slot through ChooseSlot, and locking, filling and binding all look
 * the handle up again and do nothing when it has no buffer. The viewport read at BindDevice and
 * the current QuadFrame decide where screen quads land. FillQuad and FillRotatedQuad compute four
 * corners as viewport fractions, and WriteQuad maps them to back-buffer pixels and writes them
 * into a FVF 324 buffer.
 */
#include "render/buffer_pool.h"

#include <cmath>
#include <cstring>

BufferPool gBufferPool;

void BufferPool::BindDevice(IDirect3DDevice8* device, HWND window) {
    device_ = device;
    window_ = window;
    // Zeroed first so that, without a device, the viewport has zero size and every quad lands at
    // the origin.
    viewport_ = {};
    if (device_) device_->GetViewport(&viewport_);
    // A new device starts placing quads across the whole viewport again.
    frame_ = QuadFrame::kWhole;
}

void BufferPool::FrameSpan(QuadFrame frame, float* left, float* width) const {
    const float w = float(viewport_.Width);
    // Example: a 1920x1080 viewport gives fourThree 1440. kLeft then spans X to X+1440, kCentre
    // starts at X+240, and kRight starts at X+480.
    const float fourThree = float(viewport_.Height) * 4.0f / 3.0f;
    *left = float(viewport_.X);
    *width = w;
    // A screen no wider than 4:3 keeps the original's stretch.
    if (frame == QuadFrame::kWhole || !keepFourThree_ || fourThree >= w) return;
    *width = fourThree;
    if (frame == QuadFrame::kCentre) *left += (w - fourThree) / 2.0f;
    if (frame == QuadFrame::kRight) *left += w - fourThree;
}

template <typename Slot>
int BufferPool::ChooseSlot(std::array<Slot, kSlots>& slots, int* used, int handle) {
    // An existing handle keeps its slot and releases its old buffer before the caller replaces it.
    // This happens even if that slot had been released.
    if (handle >= 0 && handle < *used) {
        Slot& slot = slots[size_t(handle)];
        if (slot.buffer) slot.buffer->Release();
        slot.buffer = nullptr;
        return handle;
    }
    // Otherwise the lowest released slot below the used count is reused before the table grows.
    for (int i = 0; i < *used; ++i) {
        if (!slots[size_t(i)].inUse) return i;
    }
    // The used count only grows, up to kSlots, and falls back to 0 only in ReleaseAll.
    if (*used >= kSlots) return -1;
    return (*used)++;
}

bool BufferPool::CreateVertexBuffer(int* handle, DWORD fvf, UINT vertexCount) {
    const int index = ChooseSlot(vertices_, &vertexUsed_, *handle);
    *handle = index;
    if (index < 0) return false;
    VertexSlot& slot = vertices_[size_t(index)];
    // The slot is reset and marked in use before the device checks, so a refused buffer still
    // holds the slot with a null buffer.
    slot = VertexSlot{};
    slot.inUse = true;
    slot.fvf = fvf;
    slot.stride = FvfStride(fvf);
    // Computed in 64 bits so an oversized count is refused rather than wrapping. For example,
    // 200,000,000 vertices of 28 bytes is more than 0xFFFFFFFF.
    const uint64_t bytes = uint64_t(vertexCount) * slot.stride;
    if (!device_ || bytes == 0 || bytes > 0xFFFFFFFFu) return false;
    if (FAILED(device_->CreateVertexBuffer(UINT(bytes), 0, fvf, D3DPOOL_MANAGED, &slot.buffer))) {
        slot.buffer = nullptr;
        return false;
    }
    slot.bytes = UINT(bytes);
    return true;
}

bool BufferPool::CreateIndexBuffer(int* handle, UINT indexCount) {
    const int index = ChooseSlot(indices_, &indexUsed_, *handle);
    *handle = index;
    if (index < 0) return false;
    IndexSlot& slot = indices_[size_t(index)];
    slot = IndexSlot{};
    slot.inUse = true;
    // Two bytes an index, matching the D3DFMT_INDEX16 format requested below.
    const uint64_t bytes = uint64_t(indexCount) * 2;
    if (!device_ || bytes == 0 || bytes > 0xFFFFFFFFu) return false;
    if (FAILED(device_->CreateIndexBuffer(UINT(bytes), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &slot.buffer))) {
        slot.buffer = nullptr;
        return false;
    }
    slot.bytes = UINT(bytes);
    return true;
}

void BufferPool::ReleaseVertexBuffer(int handle) {
    // A free, negative or never-used handle is ignored, so releasing twice does nothing the second
    // time.
    if (handle < 0 || handle >= vertexUsed_ || !vertices_[size_t(handle)].inUse) return;
    VertexSlot& slot = vertices_[size_t(handle)];
    if (slot.buffer) slot.buffer->Release();
    slot = VertexSlot{};
}

void BufferPool::ReleaseIndexBuffer(int handle) {
    if (handle < 0 || handle >= indexUsed_ || !indices_[size_t(handle)].inUse) return;
    IndexSlot& slot = indices_[size_t(handle)];
    if (slot.buffer) slot.buffer->Release();
    slot = IndexSlot{};
}

void BufferPool::ReleaseAll() {
    for (int i = 0; i < vertexUsed_; ++i) ReleaseVertexBuffer(i);
    for (int i = 0; i < indexUsed_; ++i) ReleaseIndexBuffer(i);
    // Resetting the counts lets the next creation start again from slot 0.
    vertexUsed_ = indexUsed_ = 0;
}

IDirect3DVertexBuffer8* BufferPool::VertexBuffer(int handle) const {
    if (handle < 0 || handle >= vertexUsed_) return nullptr;
    return vertices_[size_t(handle)].buffer;
}

IDirect3DIndexBuffer8* BufferPool::IndexBuffer(int handle) const {
    if (handle < 0 || handle >= indexUsed_) return nullptr;
    return indices_[size_t(handle)].buffer;
}

BYTE* BufferPool::LockVertices(int handle) {
    IDirect3DVertexBuffer8* buffer = VertexBuffer(handle);
    BYTE* data = nullptr;
    if (buffer && FAILED(buffer->Lock(0, 0, &data, 0))) data = nullptr;
    return data;
}

void BufferPool::UnlockVertices(int handle) {
    if (IDirect3DVertexBuffer8* buffer = VertexBuffer(handle)) buffer->Unlock();
}

BYTE* BufferPool::LockIndices(int handle) {
    IDirect3DIndexBuffer8* buffer = IndexBuffer(handle);
    BYTE* data = nullptr;
    if (buffer && FAILED(buffer->Lock(0, 0, &data, 0))) data = nullptr;
    return data;
}

void BufferPool::UnlockIndices(int handle) {
    if (IDirect3DIndexBuffer8* buffer = IndexBuffer(handle)) buffer->Unlock();
}

void BufferPool::FillVertices(int handle, const void* data, UINT bytes) {
    BYTE* target = LockVertices(handle);
    if (!target) return;
    // Read only after the lock succeeded, which proves the handle is in range.
    const UINT size = vertices_[size_t(handle)].bytes;
    std::memcpy(target, data, bytes < size ? bytes : size);
    UnlockVertices(handle);
}

void BufferPool::FillIndices(int handle, const void* data, UINT bytes) {
    BYTE* target = LockIndices(handle);
    if (!target) return;
    const UINT size = indices_[size_t(handle)].bytes;
    std::memcpy(target, data, bytes < size ? bytes : size);
    UnlockIndices(handle);
}

void BufferPool::UseVertices(UINT stream, int handle) {
    if (!device_) return;
    // The format and stride both come from the slot, so the stream stride always matches the
    // buffer's own FVF.
    if (handle >= 0 && handle < vertexUsed_ && vertices_[size_t(handle)].buffer) {
        const VertexSlot& slot = vertices_[size_t(handle)];
        device_->SetVertexShader(slot.fvf);
        device_->SetStreamSource(stream, slot.buffer, slot.stride);
    } else {
        device_->SetStreamSource(stream, nullptr, 0);
    }
}

void BufferPool::UseIndices(int handle) {
    if (device_) device_->SetIndices(IndexBuffer(handle), 0);
}

void BufferPool::WriteQuad(int handle, const float (&fx)[4], const float (&fy)[4], D3DCOLOR colour,
                           float uLeft, float vTop, float uRight, float vBottom) {
    if (handle < 0 || handle >= vertexUsed_) return;
    const VertexSlot& slot = vertices_[size_t(handle)];
    // The buffer must be a screen buffer of at least 4 × 28 = 112 bytes.
    if (slot.fvf != kFvfScreen || slot.bytes < 4 * sizeof(ScreenVertex)) return;
    auto* quad = reinterpret_cast<ScreenVertex*>(LockVertices(handle));
    if (!quad) return;
    const float u[4] = {uLeft, uLeft, uRight, uRight};
    // The v order follows the corner order: bottom, top, bottom, top.
    const float v[4] = {vBottom, vTop, vBottom, vTop};
    float left = 0, width = 0;
    FrameSpan(frame_, &left, &width);
    for (int i = 0; i < 4; ++i) {
        quad[i].x = left + width * fx[i];
        // Only x is fitted into the frame. The vertical position always spans the full viewport
        // height.
        quad[i].y = float(viewport_.Y) + float(viewport_.Height) * fy[i];
        quad[i].colour = colour;
        quad[i].u = u[i];
        quad[i].v = v[i];
    }
    UnlockVertices(handle);
}

void BufferPool::FillQuad(int handle, float x, float y, float w, float h, D3DCOLOR colour,
                          float uLeft, float vTop, float uRight, float vBottom) {
    const float fx[4] = {x, x, x + w, x + w};
    const float fy[4] = {y + h, y, y + h, y};
    WriteQuad(handle, fx, fy, colour, uLeft, vTop, uRight, vBottom);
}

void BufferPool::FillRotatedQuad(int handle, float angle, float cx, float cy, float w, float h,
                                 D3DCOLOR colour, float uLeft, float vTop, float uRight,
                                 float vBottom) {
    // Converts degrees to radians, which the standard cos and sin expect.
    const float radians = angle * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Widened by 4/3 before turning and narrowed by 3/4 after, so the quad
    // keeps its shape on a 4:3 screen whatever the angle.
    const float halfW = w * 4.0f / 3.0f * 0.5f;
    const float halfH = h * 0.5f;
    const float dx[4] = {-halfW, -halfW, halfW, halfW};
    const float dy[4] = {halfH, -halfH, halfH, -halfH};
    float fx[4], fy[4];
    for (int i = 0; i < 4; ++i) {
        // Example: w 0.3, h 0.2, angle 0 gives halfW 0.2 and x at cx±0.15, the unchanged width. At
        // 90°, the first corner lands at cx-0.075, cy-0.2.
        fx[i] = cx + (dx[i] * c - dy[i] * s) * 0.75f;
        fy[i] = cy + dx[i] * s + dy[i] * c;
    }
    WriteQuad(handle, fx, fy, colour, uLeft, vTop, uRight, vBottom);
}

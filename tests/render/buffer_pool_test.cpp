/*
 * Exercises gBufferPool on the MeshDeviceTest fixture's device. Handles are slot indices. Creation
 * takes the lowest free slot, unless the handle already names a used one, in which case that
 * slot's buffer is replaced in place. A refused creation still takes its slot. Locked data must
 * survive later locks, and an empty handle must unbind its stream. The quad fillers must turn
 * fractions of the viewport into pixel corners and leave the caller's z and rhw untouched.
 */
#include "render/buffer_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh_test_device.h"

namespace {

using BufferPoolTest = MeshDeviceTest;

TEST_F(BufferPoolTest, ReusesFreedSlotsAndReplacesTheBufferOfAGivenHandle) {
    BufferPool& pool = gBufferPool;
    int a = -1, b = -1, c = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(&a, kFvfScreen, 4));
    ASSERT_TRUE(pool.CreateVertexBuffer(&b, kFvfWorld, 10));
    ASSERT_TRUE(pool.CreateVertexBuffer(&c, kFvfMesh, 10));
    // Starting from an empty pool, the three handles come out as consecutive slots 0, 1 and 2.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);

    pool.ReleaseVertexBuffer(b);
    // A released slot reads back as having no buffer.
    EXPECT_EQ(pool.VertexBuffer(b), nullptr);
    int d = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(&d, kFvfWorld, 3));
    EXPECT_EQ(d, 1) << "the first free slot is taken again";

    // A handle naming a used slot replaces its buffer in place.
    IDirect3DVertexBuffer8* before = pool.VertexBuffer(c);
    int same = c;
    ASSERT_TRUE(pool.CreateVertexBuffer(&same, kFvfMesh, 20));
    EXPECT_EQ(same, c);
    EXPECT_NE(pool.VertexBuffer(c), nullptr);
    EXPECT_NE(pool.VertexBuffer(c), before);

    // Outside the used range counts as "none".
    int outside = 500;
    ASSERT_TRUE(pool.CreateVertexBuffer(&outside, kFvfWorld, 3));
    // 500 lies past slots 0 to 2, so it counts as no handle and gets the next slot, 3. Slot 1 was
    // refilled by d, so four slots are in use.
    EXPECT_EQ(outside, 3);
    EXPECT_EQ(pool.UsedVertexSlots(), 4);

    int i = -1, j = -1;
    ASSERT_TRUE(pool.CreateIndexBuffer(&i, 6));
    ASSERT_TRUE(pool.CreateIndexBuffer(&j, 6));
    pool.ReleaseIndexBuffer(i);
    int k = -1;
    ASSERT_TRUE(pool.CreateIndexBuffer(&k, 3));
    // i is slot 0 and j is slot 1. Releasing i frees slot 0, which k then takes, so the count
    // stays at two.
    EXPECT_EQ(k, i);
    EXPECT_EQ(pool.UsedIndexSlots(), 2);
}

// A buffer written once is read back from the device on its next lock, and
// a buffer written again keeps every write, whole or in part.
TEST_F(BufferPoolTest, KeepsWhatWasWrittenAcrossLocks) {
    int handle = -1;
    constexpr int kVertices = 300;
    ASSERT_TRUE(gBufferPool.CreateVertexBuffer(&handle, kFvfWorld, kVertices));
    IDirect3DVertexBuffer8* buffer = gBufferPool.VertexBuffer(handle);
    ASSERT_NE(buffer, nullptr);
    // The test takes a kFvfWorld vertex as 36 bytes. The middle write below covers vertices 20 to
    // 29, and the second write covers vertex 0.
    const UINT length = kVertices * 36;
    std::vector<BYTE> expected(length);
    // The pattern differs between neighbouring bytes and wraps every 256, so a shifted or partial
    // copy shows up.
    for (UINT i = 0; i < length; ++i) expected[i] = BYTE(i * 7 + 3);
    BYTE* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::copy(expected.begin(), expected.end(), data);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    const struct {
        const char* what;
        UINT offset, size;
        BYTE value;
    } writes[] = {
        {"read back after the first write", 0, 0, 0},
        {"a write in the middle", 720, 360, 0xAB},
        {"a second write at the start", 0, 36, 0x5C},
        {"read back again", 0, 0, 0},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        // Every step first compares the whole buffer with expected, using a read-only lock when
        // the step writes nothing.
        ASSERT_EQ(buffer->Lock(0, 0, &data, write.size ? 0 : D3DLOCK_READONLY), D3D_OK);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        if (write.size == 0) continue;
        ASSERT_EQ(buffer->Lock(write.offset, write.size, &data, 0), D3D_OK);
        std::fill(data, data + write.size, write.value);
        // Mirror the write into expected, so the next step's comparison covers it along with
        // everything written before.
        std::fill(expected.begin() + write.offset, expected.begin() + write.offset + write.size,
                  write.value);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }
    gBufferPool.ReleaseVertexBuffer(handle);
}

TEST_F(BufferPoolTest, LeavesARefusedBufferEmptyAndDrawsNothingWithIt) {
    int empty = -1;
    // Zero vertices is refused, yet the handle still comes back as slot 0 with no buffer behind
    // it.
    EXPECT_FALSE(gBufferPool.CreateVertexBuffer(&empty, kFvfWorld, 0));
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(gBufferPool.VertexBuffer(empty), nullptr);
    int next = -1;
    gBufferPool.CreateVertexBuffer(&next, kFvfWorld, 3);
    EXPECT_EQ(next, 1) << "the refused slot stays in use";
    EXPECT_EQ(gBufferPool.LockVertices(empty), nullptr);
    gBufferPool.FillVertices(empty, "x", 1);  // nothing to write into, no crash

    // Bound after a real buffer, the empty handle must unbind the stream.
    gBufferPool.UseVertices(0, next);
    gBufferPool.UseVertices(0, empty);
    // The draw has to fail, which shows the stream no longer points at next's buffer.
    EXPECT_NE(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
}

struct QuadCase {
    const char* name;
    float angle;
    float x, y, w, h;
    float expected[4][2];  // bottom-left, top-left, bottom-right, top-right in pixels
};

TEST_F(BufferPoolTest, PlacesQuadCornersInViewportPixels) {
    device_->overrideViewport = true;
    // Every expected pixel below is a fraction of this 800 x 600 viewport.
    device_->viewport = {0, 0, 800, 600, 0.0f, 1.0f};
    gBufferPool.BindDevice(device_, window_);
    int quad = -1;
    ASSERT_TRUE(gBufferPool.CreateVertexBuffer(&quad, kFvfScreen, 4));
    // z and rhw belong to the caller.
    ScreenVertex init[4];
    // The fillers may only change position, colour and texture coordinates. These z and rhw values
    // are checked after every case.
    for (ScreenVertex& v : init) v = {0, 0, 0.99f, 0.5f, 0, 0, 0};
    gBufferPool.FillVertices(quad, init, sizeof init);

    // For the inner case, x 0.25 × 800 = 200 and w 0.5 × 800 = 400 give 200 to 600. Likewise y 0.5
    // × 600 = 300 and h 0.25 × 600 = 150 give 300 to 450, with the bottom at the larger y.
    const QuadCase cases[] = {
        {"whole screen", -1, 0, 0, 1, 1, {{0, 600}, {0, 0}, {800, 600}, {800, 0}}},
        {"inner", -1, 0.25f, 0.5f, 0.5f, 0.25f, {{200, 450}, {200, 300}, {600, 450}, {600, 300}}},
        // Rotated about its centre (0.5, 0.5): w 0.3 is widened to 0.4, turned, then x * 0.75.
        {"unturned", 0, 0.5f, 0.5f, 0.3f, 0.2f, {{280, 360}, {280, 240}, {520, 360}, {520, 240}}},
        {"quarter turn",
         90,
         0.5f,
         0.5f,
         0.3f,
         0.2f,
         {{340, 180}, {460, 180}, {340, 420}, {460, 420}}},
    };
    for (const QuadCase& c : cases) {
        if (c.angle < 0) {
            gBufferPool.FillQuad(quad, c.x, c.y, c.w, c.h, 0x80FF0000, 0.1f, 0.2f, 0.3f, 0.4f);
        } else {
            // In the quarter turn, the widened width 0.4 becomes the height: 0.4 × 600 = 240 px,
            // from 180 to 420. The height 0.2, turned and scaled by 0.75, becomes the width: 0.15
            // × 800 = 120 px, from 340 to 460 about the centre (400, 300).
            gBufferPool.FillRotatedQuad(quad, c.angle, c.x, c.y, c.w, c.h, 0x80FF0000, 0.1f, 0.2f,
                                        0.3f, 0.4f);
        }
        const auto* v = reinterpret_cast<const ScreenVertex*>(gBufferPool.LockVertices(quad));
        ASSERT_NE(v, nullptr);
        // Left corners take the first argument as u and right corners the third. Top corners take
        // the second argument as v and bottom corners the fourth.
        const float uv[4][2] = {{0.1f, 0.4f}, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.3f, 0.2f}};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(v[k].x, c.expected[k][0], 1e-3) << c.name << " corner " << k;
            EXPECT_NEAR(v[k].y, c.expected[k][1], 1e-3) << c.name << " corner " << k;
            EXPECT_EQ(v[k].u, uv[k][0]) << c.name;
            EXPECT_EQ(v[k].v, uv[k][1]) << c.name;
            EXPECT_EQ(v[k].colour, 0x80FF0000u) << c.name;
            EXPECT_EQ(v[k].z, 0.99f) << c.name;
            EXPECT_EQ(v[k].rhw, 0.5f) << c.name;
        }
        // Unlock before the next case refills the same buffer.
        gBufferPool.UnlockVertices(quad);
    }
}

}  // namespace

/*
 * Gives the base scene node its default behaviour. Transforms start as identity, and Move, Rotate
 * and Scale change the placement and set dirty to 2. Update counts dirty down by one a call, so
 * two updates pass before it reaches 0. Companion drawing goes through the shared timing table,
 * and Attach binds a companion to its owner.
 */
#include "scene/node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/gfx_timing.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

D3DXMATRIX RotationRows(float r11, float r12, float r13, float r21, float r22, float r23, float r31,
                        float r32, float r33) {
    return D3DXMATRIX(r11, r12, r13, 0, r21, r22, r23, 0, r31, r32, r33, 0, 0, 0, 0, 1);
}

}  // namespace

TNode::TNode() {
    D3DXMatrixIdentity(&rotation);
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&auxMatrix1);
    D3DXMatrixIdentity(&auxMatrix2);
}

void TNode::SetName(const char* text) {
    // At most 255 characters are kept and the last byte always ends the string; a null text gives
    // an empty name.
    std::strncpy(name, text ? text : "", sizeof name - 1);
    name[sizeof name - 1] = '\0';
}

void TNode::RenderCompanions(IDirect3DDevice8* device) {
    for (TNode_GFX* gfx : companions) gGfxTiming.RenderCompanion(gfx, device);
}

TNode_GFX* TNode::CompanionBeside(const TNode_GFX* gfx, int offset) const {
    const auto at = std::find(companions.begin(), companions.end(), gfx);
    if (at == companions.end()) return nullptr;
    // The difference is signed, so offsets before the start go negative and are refused: with
    // companions a, b, c, CompanionBeside(b, -1) gives a and CompanionBeside(c, 1) gives null.
    const auto index = (at - companions.begin()) + offset;
    return index >= 0 && size_t(index) < companions.size() ? companions[size_t(index)] : nullptr;
}

void TNode::Update(float) {
    if (dirty > 0) --dirty;
}

void TNode::OnMouse(IDirect3DDevice8*, const DIMOUSESTATE&, int, float, float) {}

void TNode::OnKeyboard(const BYTE*, const DIDEVICEOBJECTDATA*, DWORD) {}

void TNode::Move(float dx, float dy, float dz) {
    // y is taken the other way round, as the placement tools always did.
    position.x += dx;
    position.y -= dy;
    position.z += dz;
    dirty = 2;
}

void TNode::Rotate(float ax, float ay, float az) {
    const float x = ax * kDegreesToRadians, y = ay * kDegreesToRadians, z = az * kDegreesToRadians;
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    const D3DXMATRIX rx = RotationRows(1, 0, 0, 0, cx, sx, 0, -sx, cx);
    const D3DXMATRIX ry = RotationRows(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
    const D3DXMATRIX rz = RotationRows(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
    // Each call multiplies onto the rotation already held, so rotations accumulate, applied x,
    // then y, then z.
    rotation = rotation * rx * ry * rz;
    dirty = 2;
}

void TNode::Scale(float dx, float dy, float dz) {
    // Only the first nonzero of dx, dy, dz is used and the scale stays uniform: from 1, Scale(0,
    // 0.5, 0) gives 1.5 on every axis, and Scale(-2, 0, 0) stops at 0.01.
    const float step = dx != 0.0f ? dx : dy != 0.0f ? dy : dz;
    float value = scale.x + step;
    if (value < 0.01f) value = 0.01f;
    scale = D3DXVECTOR3(value, value, value);
    const float sx = bounds[0] - bounds[1], sy = bounds[2] - bounds[3], sz = bounds[4] - bounds[5];
    // A box 4 by 4 by 2 has diagonal 6, so radius 2.1.
    radius = 0.35f * std::sqrt(sx * sx + sy * sy + sz * sz);
    dirty = 2;
}

void TNode_GFX::Attach(IDirect3DDevice8*, TNode* node) {
    owner = node;
    selected = false;
}

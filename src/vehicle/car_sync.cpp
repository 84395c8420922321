// The car's per-frame visual update after the simulation steps: heading,
// position and matrices for drawing, the flip check and the wheels.
#include <cmath>

#include "vehicle/race_car.h"

namespace {

constexpr float kPi = 3.14159265f;

D3DXMATRIX MatrixOf(const PhysT3& t) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    for (int i = 0; i < 3; ++i) {
        m.m[i][0] = t.rot.axis[i].x;
        m.m[i][1] = t.rot.axis[i].y;
        m.m[i][2] = t.rot.axis[i].z;
    }
    m.m[3][0] = t.pos.x, m.m[3][1] = t.pos.y, m.m[3][2] = t.pos.z;
    return m;
}

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

}  // namespace

void RaceCar::SyncCar(float x) {
    if (!body) return;
    const PhysT3 t = body->GetTransform();
    heading = HeadingFromRotation(t.rot);
    position = D3DXVECTOR3(t.pos.x, t.pos.y, t.pos.z);
    PhysT3 rotationOnly = t;
    rotationOnly.pos = {};
    bodyMatrix = MatrixOf(rotationOnly);
    const PhysV3 offset = t.rot * PhysV3{bodyOffset.x, bodyOffset.y, bodyOffset.z};
    bodyMeshOffset = D3DXVECTOR3(offset.x, offset.y, offset.z);

    // The up vector of the body is its second axis.
    if (t.rot.axis[1].y < -0.1f) {
        ResetOntoTrack();
        return;
    }

    const D3DXMATRIX bodyWorld = MatrixOf(t);
    const float driveSign = Sign(driveForce);
    const float speed = Length(body->GetVelocity());
    const float turns[4] = {steerAngle, steerAngle + kPi, 0.0f, kPi};
    const float spinSense[4] = {kPi, -kPi, kPi, -kPi};
    for (int w = 0; w < 4; ++w) {
        wheelSpin[w] -= x * driveSign * wheelTorque[w] * 100.4f;
        if (w == 3) wheelSpin[w] -= driveSign * speed * x * 1.5f;
        // The spin turns by spin * pi: a period of 2 keeps the float precise
        // over a long race.
        wheelSpin[w] = std::fmod(wheelSpin[w], 2.0f);
        D3DXMATRIX spin, turn, place;
        D3DXMatrixRotationZ(&spin, wheelSpin[w] * spinSense[w]);
        D3DXMatrixRotationY(&turn, turns[w]);
        D3DXMatrixTranslation(&place, wheelPosition[w].x,
                              wheelPosition[w].y + wheelHeight / 2.0f - suspension[w],
                              wheelPosition[w].z);
        wheelMatrix[w] = spin * turn * place * bodyWorld;
    }
}

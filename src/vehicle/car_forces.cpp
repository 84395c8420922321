// The force model, run inside every simulation step: each wheel's sensor
// gives a spring, a damper and sideways grip, the front wheels push with the
// drive force, and the whole car rolls against a drag.
#include <cmath>

#include "vehicle/race_car.h"

namespace {

PhysV3 RemoveAlong(PhysV3 w, PhysV3 axis) {
    return w - axis * Dot(w, axis);
}

// The smaller of the two, or `limit` when v is not a number, as std::fmin
// gives it, without the library call.
float AtMost(float v, float limit) {
    return v < limit ? v : limit;
}

PhysV3 NormalisedOrZero(PhysV3 v) {
    const float length = Length(v);
    return length < 1e-6f ? PhysV3{} : v * (1.0f / length);
}

}  // namespace

void RaceCar::ApplyForces(PhysController* controller) {
    PhysRigidBody* rb = controller->GetRigidBody();
    const PhysT3 t = rb->GetTransform();
    const PhysV3 fwd = t.rot.axis[0];
    const PhysV3 rolling = {wheelDirection.x, wheelDirection.y, wheelDirection.z};
    // The velocity of a point of the body, as the body itself works it out.
    const PhysV3 linear = rb->GetVelocity(), angular = rb->GetAngularVelocity();
    const auto velocityAt = [&](PhysV3 r) { return linear + Cross(angular, r); };
    PhysV3 force, torque;
    const int sensors = rb->GetSensorCount() < 4 ? rb->GetSensorCount() : 4;
    for (int i = 0; i < sensors; ++i) {
        const PhysSensor* sensor = rb->GetSensor(i);
        const bool front = i < 2;
        const float k = front ? front_spring : rear_spring;
        float depth = sensor->GetDetectDepth();
        suspension[i] = AtMost(1.0f - depth, 0.4f);
        if (depth == 0.0f) continue;
        depth = AtMost(depth, 0.7f);

        const PhysV3 n = sensor->GetDetectNormal();
        const PhysV3 u = t.rot * sensor->GetLineUnitVector();
        const PhysV3 r = t * sensor->GetLinePos() - t.pos;

        const PhysV3 spring = u * (depth * -k * -Dot(u, n));
        force = force + spring;
        torque = torque + Cross(r, spring);

        const PhysV3 v = velocityAt(r);
        const PhysV3 damper = u * -Dot(v, u);
        force = force + damper;
        torque = torque + Cross(r, damper);

        const PhysV3 c = sensor->GetDetectContactPoint() - t.pos;
        PhysV3 w = RemoveAlong(velocityAt(c), n);
        w = NormalisedOrZero(RemoveAlong(w, front ? rolling : fwd));
        PhysV3 grip = w * (-3.9f * 1.2f);
        grip.y = 0.0f;
        force = force + grip;
        torque = torque + Cross(c, grip);

        if (front) {
            const PhysV3 drive = fwd * driveForce;
            force = force + drive;
            torque = torque + Cross(c, drive);
        }
        wheelTorque[i] = Length(torque);
    }
    force = force + fwd * (Dot(linear, fwd) * -0.6f);
    if (forcesOn) {
        controller->SetControllerForce(force);
        controller->SetControllerTorque(torque);
    }
}

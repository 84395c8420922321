// Microseconds per internal physics step of a race-sized world: four
// 1.2-tonne cars, each a box on four one-unit line sensors with a spring,
// damper and steering controller, driving circles over a 128 x 128 grid
// terrain (32k triangles). The race steps 1280 times per second of play.
// "grid": sensors read the ground from the height grid (the game's setting);
// "mesh": sensors ray-test Bullet's terrain mesh, for comparison.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/physics.h"

namespace {

constexpr int kGridSize = 128;
constexpr float kCell = 4.0f;
constexpr float kMass = 1200.0f;
constexpr PhysV3 kChassis = {2.0f, 0.8f, 4.0f};
constexpr PhysV3 kWheels[4] = {
    {-0.9f, 0, 1.5f}, {0.9f, 0, 1.5f}, {-0.9f, 0, -1.5f}, {0.9f, 0, -1.5f}};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

float HillHeight(float x, float z) {
    return 6.0f * std::sin(x * 0.021f) * std::cos(z * 0.017f) +
           1.5f * std::sin(x * 0.11f + z * 0.07f);
}

// Holds the car on its sensors and pulls it round a circle, so the cars keep
// crossing cells the way racing cars do.
struct CarController : PhysControllerCallback {
    void RigidBodyControllerCallback(PhysController* controller, float timeStep) override {
        PhysRigidBody* body = controller->GetRigidBody();
        const PhysT3 t = body->GetTransform();
        PhysV3 force, torque;
        // Springs that carry the car at 0.4 of the sensor line, as a loaded car.
        const float k = kMass * 10.0f / (4 * 0.4f), damping = 2500.0f;
        for (int i = 0; i < body->GetSensorCount(); ++i) {
            const PhysSensor* sensor = body->GetSensor(i);
            const float depth = sensor->GetDetectDepth();
            if (depth == 0) continue;
            const PhysV3 u = t.rot * sensor->GetLineUnitVector();
            const PhysV3 r = t.rot * sensor->GetLinePos();
            const PhysV3 n = sensor->GetDetectNormal();
            PhysV3 f = u * (std::fmin(depth, 0.7f) * -k * -Dot(u, n));
            f = f + u * (-Dot(body->GetVelocityAtPoint(r), u) * damping);
            force = force + f;
            torque = torque + Cross(r, f);
        }
        time += timeStep;
        const PhysV3 target = {std::cos(time * 0.15f + phase) * 120.0f, 0,
                               std::sin(time * 0.15f + phase) * 120.0f};
        PhysV3 pull = (target - t.pos) * 300.0f - body->GetVelocity() * 600.0f;
        pull.y = 0;
        force = force + pull;
        torque = torque - body->GetAngularVelocity() * 2000.0f;
        controller->SetControllerForce(force);
        controller->SetControllerTorque(torque);
    }
    float time = 0, phase = 0;
};

struct RaceWorld {
    std::unique_ptr<PhysSimulator> sim;
    std::vector<float> heights, vertices;
    std::vector<uint8_t> anti;
    std::vector<int32_t> triangles;
    CarController controllers[4];
    PhysRigidBody* cars[4] = {};

    explicit RaceWorld(bool withGrid) {
        PhysSizeInfo sizes;
        sizes.rigidBodiesCount = 14;
        sim = PhysSimulator::Create(sizes, {0, -10, 0});
        PhysTerrainGrid grid;
        grid.cols = grid.rows = kGridSize;
        grid.cellX = grid.cellZ = kCell;
        grid.originX = -0.5f * kCell * (kGridSize - 1);
        grid.originZ = 0.5f * kCell * (kGridSize - 1);
        for (int r = 0; r < kGridSize; ++r)
            for (int c = 0; c < kGridSize; ++c)
                heights.push_back(HillHeight(grid.originX + c * kCell, grid.originZ - r * kCell));
        for (int r = 0; r + 1 < kGridSize; ++r)
            for (int c = 0; c + 1 < kGridSize; ++c) anti.push_back(uint8_t((c + r) % 2));
        grid.heights = heights.data();
        grid.antiDiagonal = anti.data();
        vertices.resize(size_t(kGridSize * kGridSize * 3));
        triangles.resize(size_t((kGridSize - 1) * (kGridSize - 1) * 6));
        PhysBuildGridMesh(grid, vertices.data(), triangles.data());
        PhysTriangleMesh mesh;
        mesh.vertices = vertices.data();
        mesh.vertexCount = kGridSize * kGridSize;
        mesh.triangles = triangles.data();
        mesh.triangleCount = int(triangles.size() / 3);
        sim->SetTerrainMesh(mesh, withGrid ? &grid : nullptr);

        for (int i = 0; i < 4; ++i) {
            PhysRigidBody* car = sim->CreateRigidBody();
            PhysT3 offset;
            offset.pos = {0, 0.3f, 0};
            PhysGeometry* box = car->AddGeometry();
            box->SetBoxSize(kChassis);
            box->SetTransform(offset);
            car->AddGeometry()->SetBoxSize(1.6f, 0.5f, 2.0f);
            for (const PhysV3& wheel : kWheels) car->AddSensor()->SetLineSensor(wheel, {0, -1, 0});
            controllers[i].phase = float(i) * 0.08f;
            car->AddController(&controllers[i], 0);
            car->UpdateBoundingInfo();
            car->SetInertiaTensor(PhysBoxInertiaTensor(kChassis, kMass));
            car->SetMass(kMass);
            car->SetCollisionID(15 + i);
            const float a = controllers[i].phase;
            const float x = std::cos(a) * 120.0f, z = std::sin(a) * 120.0f;
            car->SetPos({x, HillHeight(x, z) + 0.8f, z});
            cars[i] = car;
        }
        for (int a = 15; a < 19; ++a)
            for (int b = 15; b < 19; ++b)
                sim->SetCollisionResponse(a, b, PHYS_RESPONSE_IMPULSE_CALLBACK);
        sim->SetCollisionCallback([](const PhysCollisionInfo&, void*) {}, nullptr);
        sim->Advance(1.0f);  // settle onto the springs
    }
};

void PhysicsStep(benchmark::State& state) {
    RaceWorld world(state.range(0) != 0);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) world.sim->Advance(kPhysStep, 1);
    const double steps = double(std::max<int64_t>(1, state.iterations()));
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count() /
        steps;
    // CPU time too: on a busy machine the wall clock counts other programs.
    const double cpuUs = (ThreadCpuSeconds() - cpuStart) * 1e6 / steps;
    // Cars that lost the ground would make the figure meaningless.
    int grounded = 0;
    for (PhysRigidBody* car : world.cars)
        for (int i = 0; i < 4; ++i) grounded += car->GetSensor(i)->GetDetectDepth() > 0;
    state.counters["us_per_step"] = cpuUs;
    state.counters["wall_us_per_step"] = us;
    state.counters["grounded_wheels"] = grounded;
    // Simulated seconds per wall second at the race's 1280 steps per second.
    state.counters["race_speed"] = 1e6 / (1280.0 * cpuUs);
}

}  // namespace

BENCHMARK(PhysicsStep)->ArgName("grid")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Microseconds per internal physics step; the race steps 1280 times per
// second of play.
//
// ContentRace is the race as it runs: the content tool's "Countryside 1"
// ground and scenery (fixed obstacles and loose posts, barrels and crates),
// and four of its cars with their own hulls, sensors, springs and the game's
// force model, driven round the route. Their hulls ride a few hundredths
// above the ground and touch it in dips, landings and turns, and the loose
// objects lie on the ground: what the floating cars below never did.
//
// PhysicsStep is the older, synthetic world: four 1.2-tonne boxes held 0.5
// above a 128 x 128 grid by stiff springs, driving circles with nothing else
// about. No hull ever comes near the ground, so it measures the sensors and
// the solver only. "grid": sensors read the ground from the height grid (the
// game's setting); "mesh": sensors ray-test Bullet's terrain mesh.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/text_formats.h"
#include "generator.h"
#include "meshes/cars.h"
#include "meshes/primitives.h"
#include "platform/physics.h"
#include "tracks/tracks.h"
#include "vehicle/race_car.h"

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

// --- The content race -------------------------------------------------

// One content car driven by the game's force model towards a point ahead on
// the route.
struct ContentCar : PhysControllerCallback {
    void RigidBodyControllerCallback(PhysController* controller, float) override {
        car.ApplyForces(controller);
    }
    RaceCar car;
    PhysRigidBody* body = nullptr;
    size_t target = 0;
    float maxSpeed = 10, maxSteer = 0.5f;
};

PhysM3 TurnY(float radians) {
    PhysM3 m;
    m.axis[0] = {std::cos(radians), 0, -std::sin(radians)};
    m.axis[2] = {std::sin(radians), 0, std::cos(radians)};
    return m;
}

class ContentRaceWorld {
public:
    static ContentRaceWorld& Get() {
        static ContentRaceWorld world;
        return world;
    }

    // One frame of a 60 frames a second race: drivers, then the steps.
    void Frame() {
        for (ContentCar& c : cars_) Drive(c);
        for (int i = 0; i < 20; ++i) sim_->Advance(kPhysStep, 1);
    }
    int GroundedWheels() const {
        int grounded = 0;
        for (const ContentCar& c : cars_)
            for (int i = 0; i < 4; ++i) grounded += c.body->GetSensor(i)->GetDetectDepth() > 0;
        return grounded;
    }
    int Objects() const { return objects_; }

private:
    ContentRaceWorld() {
        namespace fs = std::filesystem;
        const fs::path folder =
            fs::temp_directory_path() / ("dunmarrow-physics-bench-" + std::to_string(getpid()));
        content::ContentOutput out(folder.string());
        const content::ContentOptions options;
        content::GeneratePrimitives(options, out);
        content::GenerateScenery(options, out);
        content::GenerateCars(options, out);
        track_ =
            content::BuildTrack(content::TrackDesigns()[0], options.seed, content::MeshBoxes(out));
        PhysSizeInfo sizes;
        sizes.rigidBodiesCount = int(track_.scenery.size()) + 10;
        sim_ = PhysSimulator::Create(sizes, {0, -10, 0});
        MakeGround();
        MakeScenery();
        const std::vector<content::CarDesign> designs = content::CarDesigns();
        for (int i = 0; i < 4; ++i) {
            std::ifstream in(folder / "Data/Cars" / (designs[size_t(i)].stem + ".car"));
            std::stringstream text;
            text << in.rdbuf();
            formats::CarFile file;
            formats::ReadCarFile(text.str(), &file);
            MakeCar(file, i);
        }
        fs::remove_all(folder);
        // The countdown: cars settle on their springs, loose objects on the ground.
        for (int frame = 0; frame < 300; ++frame) sim_->Advance(0.064f);
    }

    void MakeGround() {
        const content::Heightfield& g = track_.ground;
        PhysTerrainGrid grid;
        grid.cols = g.cols;
        grid.rows = g.rows;
        grid.cellX = g.CellX();
        grid.cellZ = g.CellZ();
        grid.originX = g.X(0);
        grid.originZ = g.Z(0);
        grid.heights = g.height.data();
        vertices_.resize(size_t(g.cols) * size_t(g.rows) * 3);
        triangles_.resize(size_t(g.cols - 1) * size_t(g.rows - 1) * 6);
        PhysBuildGridMesh(grid, vertices_.data(), triangles_.data());
        PhysTriangleMesh mesh;
        mesh.vertices = vertices_.data();
        mesh.vertexCount = g.cols * g.rows;
        mesh.triangles = triangles_.data();
        mesh.triangleCount = int(triangles_.size() / 3);
        sim_->SetTerrainMesh(mesh, &grid);
    }

    // As the physics companion starts them: fixed obstacles and loose objects.
    void MakeScenery() {
        for (const content::Placement& p : track_.scenery) {
            if (p.physics.empty()) continue;
            ++objects_;
            PhysBody* body = p.bodyKind == 1 ? static_cast<PhysBody*>(sim_->CreateRigidBody())
                                             : sim_->CreateAnimatedBody();
            for (const content::PhysicsPrimitive& prim : p.physics) {
                PhysGeometry* g = body->AddGeometry();
                if (prim.type == 0) g->SetBoxSize(prim.size[0], prim.size[1], prim.size[2]);
                if (prim.type == 1) g->SetSphereDiameter(prim.size[0]);
                if (prim.type == 2) g->SetCylinder(prim.size[0], prim.size[1]);
                PhysT3 t;
                t.pos = {prim.offset[0], prim.offset[1], prim.offset[2]};
                g->SetTransform(t);
            }
            body->UpdateBoundingInfo();
            if (p.bodyKind == 1) {
                auto* rigid = static_cast<PhysRigidBody*>(body);
                rigid->SetInertiaTensor(PhysBoxInertiaTensor(1, 1, 1, p.mass));
                rigid->SetMass(p.mass);
            }
            body->SetPos({p.x, p.y, p.z});
            body->SetCollisionID(1);
            body->SetRotation(TurnY(p.yaw * 3.14159265f / 180));
        }
    }

    void MakeCar(const formats::CarFile& file, int index) {
        ContentCar& c = cars_[index];
        c.car.front_spring = file.frontSpring;
        c.car.rear_spring = file.rearSpring;
        c.car.forcesOn = true;
        c.maxSpeed = file.maxSpeed;
        c.maxSteer = file.maxSteer;
        PhysRigidBody* body = sim_->CreateRigidBody();
        const auto v3 = [](const std::array<float, 3>& a) { return PhysV3{a[0], a[1], a[2]}; };
        PhysT3 place;
        place.pos = v3(file.box1Position);
        PhysGeometry* box = body->AddGeometry();
        box->SetBoxSize(v3(file.box1Size));
        box->SetTransform(place);
        place.pos = v3(file.box2Position);
        box = body->AddGeometry();
        box->SetBoxSize(v3(file.box2Size));
        box->SetTransform(place);
        for (const auto& wheel : file.wheels)
            body->AddSensor()->SetLineSensor(v3(wheel), {0, -1, 0});
        body->AddController(&c, 0);
        body->UpdateBoundingInfo();
        body->SetInertiaTensor(PhysBoxInertiaTensor(v3(file.box2Size), file.mass));
        body->SetMass(file.mass);
        body->SetCollisionID(15 + index);
        // On the grid behind the start line, two by two, facing along the route.
        const content::Route& route = track_.route;
        const size_t n = route.points.size();
        const size_t at = (size_t(route.start) + n - size_t(8 + 6 * (index / 2))) % n;
        const content::P2 p = route.points[at], ahead = route.points[(at + 2) % n];
        const float heading = std::atan2(-(ahead.z - p.z), ahead.x - p.x);
        const float side = index % 2 ? 2.5f : -2.5f;
        const float x = p.x + side * std::sin(heading), z = p.z + side * std::cos(heading);
        body->SetPos({x, track_.ground.HeightAt(x, z) + 1.0f, z});
        body->SetRotation(TurnY(heading));
        c.body = body;
        c.target = (at + 6) % n;
    }

    // The opponent driver's job, simply: full drive, steer for a point ahead.
    void Drive(ContentCar& c) {
        const content::Route& route = track_.route;
        const PhysT3 t = c.body->GetTransform();
        content::P2 goal = route.points[c.target];
        while (std::hypot(goal.x - t.pos.x, goal.z - t.pos.z) < 12) {
            c.target = (c.target + 1) % route.points.size();
            goal = route.points[c.target];
        }
        const PhysV3 fwd = t.rot.axis[0];
        const float want = std::atan2(-(goal.z - t.pos.z), goal.x - t.pos.x);
        const float have = std::atan2(-fwd.z, fwd.x);
        float steer = std::remainder(want - have, 6.2831853f);
        steer = std::fmax(-c.maxSteer, std::fmin(c.maxSteer, steer));
        const PhysM3 turn = TurnY(steer);
        const PhysV3 wheel = turn * PhysV3{fwd.x, 0, fwd.z};
        c.car.wheelDirection = {wheel.x, wheel.y, wheel.z};
        c.car.driveForce = c.maxSpeed * 0.9f;
        // A car that went over is put back on its wheels, as the race resets it.
        if (t.rot.axis[1].y < 0.2f) {
            c.body->SetRotation(TurnY(have));
            c.body->SetPos({t.pos.x, track_.ground.HeightAt(t.pos.x, t.pos.z) + 1.0f, t.pos.z});
            c.body->SetVelocity({});
            c.body->SetAngularVelocity({});
        }
    }

    content::Track track_;
    std::unique_ptr<PhysSimulator> sim_;
    std::vector<float> vertices_;
    std::vector<int32_t> triangles_;
    ContentCar cars_[4];
    int objects_ = 0;
};

void ContentRace(benchmark::State& state) {
    ContentRaceWorld& world = ContentRaceWorld::Get();
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) world.Frame();
    const double frames = double(std::max<int64_t>(1, state.iterations()));
    const double cpuUs = (ThreadCpuSeconds() - cpuStart) * 1e6 / (frames * 20);
    state.counters["us_per_step"] = cpuUs;
    state.counters["grounded_wheels"] = world.GroundedWheels();
    state.counters["scenery_bodies"] = world.Objects();
    state.counters["race_speed"] = 1e6 / (1280.0 * cpuUs);
}

}  // namespace

BENCHMARK(ContentRace)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PhysicsStep)->ArgName("grid")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Loading and drawing a scene of 500 mesh nodes, with and without the octree,
// through the real device, caches and scene manager.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app.h"
#include "core/device_services.h"
#include "core/frame_globals.h"
#include "formats/bmp_tga.h"
#include "formats/emd.h"
#include "meshes/mesh_builder.h"
#include "render/view_frustum.h"
#include "scene/scene_manager.h"
#include "video/video_system.h"

namespace {

namespace fs = std::filesystem;

// 25 columns by 20 rows give the 500 tree nodes, 8 units apart.
constexpr int kColumns = 25;
constexpr int kRows = 20;

// Parent folders are created first, so nested paths under the temporary folder can be written. The
// stream is a temporary and is closed at the end of the statement.
void WriteBytes(const fs::path& path, const formats::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A tree of a few hundred triangles: a trunk and a round crown.
formats::EmdFile TreeMesh() {
    // Two objects, each with its own material, so the mesh carries two material groups: a cylinder
    // trunk and a sphere crown.
    content::MeshBuilder builder;
    builder.UseMaterial(builder.AddMaterial("bark.bmp"));
    builder.BeginObject("trunk");
    builder.Cylinder({0, 1.5f, 0}, 'y', 0.3f, 3.0f, 10, content::UvRect{}, nullptr, nullptr);
    builder.UseMaterial(builder.AddMaterial("leaves.bmp"));
    builder.BeginObject("crown");
    builder.Sphere({0, 4.0f, 0}, {1.8f, 1.6f, 1.8f}, 12, 8, content::UvRect{});
    return builder.Build();
}

std::string SceneText(bool octree) {
    std::string text = std::to_string(kColumns * kRows + 1) + "\nSceneObjects Begin\n";
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Subtracting kColumns / 2 (12) centres the columns: x runs from -96 to 96, and z runs
            // from 5 to 157 by rows.
            const float x = float(column - kColumns / 2) * 8.0f;
            const float z = float(row) * 8.0f + 5.0f;
            // Each node is named t plus its index and gets an identity 3 x 3 rotation, then its
            // position, the 5 and the mesh file.
            text += " EMD t" + std::to_string(row * kColumns + column) +
                    " Begin 1 0 0 0 1 0 0 0 1 " + std::to_string(x) + " 0 " + std::to_string(z) +
                    " 5 \"tree.emd\" End\n";
        }
    }
    // The octree text differs from the plain one only by this node after the trees.
    if (octree) text += " EMD_OctoTree tree Begin End\n";
    return text + "End\nSceneControllers Begin End\nPostEffects Begin End\n";
}

// One game folder and one device for every benchmark of the run.
class BenchWorld {
public:
    // A function-local static is built once on first use and shared by every benchmark in the run.
    static BenchWorld& Get() {
        static BenchWorld world;
        return world;
    }
    bool Ready() const { return ready_; }

private:
    BenchWorld() {
        SetDialogsEnabled(false);
        // The process id in the name keeps simultaneous runs out of each other's folder.
        folder_ = fs::temp_directory_path() / ("dunmarrow-bench-" + std::to_string(getpid()));
        WriteBytes(folder_ / "Meshes/tree.emd", formats::WriteEmd(TreeMesh()));
        WriteBytes(folder_ / "Meshes/Sphere.EMD", formats::WriteEmd(TreeMesh()));
        WriteBytes(folder_ / "Texture/bark.bmp",
                   formats::WriteBmp(formats::Image(64, 64, 0xFF6A4A30)));
        WriteBytes(folder_ / "Texture/leaves.bmp",
                   formats::WriteBmp(formats::Image(64, 64, 0xFF2A7A30)));
        for (bool octree : {false, true}) {
            const std::string text = SceneText(octree);
            WriteBytes(folder_ / (octree ? "Data/Scenes/octree.txt" : "Data/Scenes/plain.txt"),
                       formats::Bytes(text.begin(), text.end()));
        }
        // Makes the relative Data and Meshes paths resolve inside the folder. It is set before the
        // device and scene manager start.
        fs::current_path(folder_);
        gWindow = CreateGameWindow("Dunmarrow bench", 1024, 768, DefWindowProcA);
        // Any failure here returns with ready_ still false, and both benchmarks then skip.
        if (!gWindow || !gVideoSystem.EnumerateAdapters()) return;
        gVideoSystem.settings.windowed = 1;
        if (gVideoSystem.CreateDevice(gWindow) != 0) return;
        SetWindowClientSize(gWindow, 1024, 768);
        BindDeviceServices();
        C_App app;
        RegisterNodeTypes();
        app.SetupRenderStates();
        gSceneManager.Setup(gVideoSystem.device);
        ready_ = true;
    }

    fs::path folder_;
    bool ready_ = false;
};

const char* ScenePath(bool octree) {
    return octree ? "Data/Scenes/octree.txt" : "Data/Scenes/plain.txt";
}

void LoadScene500(benchmark::State& state) {
    // Get builds the world on its first call, so the first benchmark to run pays for it outside
    // the timed loop.
    if (!BenchWorld::Get().Ready()) return state.SkipWithError("no device");
    for (auto _ : state) {
        // Only the load is timed. Clear runs with timing paused so that each load starts from an
        // empty scene manager.
        gSceneManager.LoadScene(ScenePath(state.range(0) != 0));
        state.PauseTiming();
        gSceneManager.Clear();
        state.ResumeTiming();
    }
    // The CSV report needs the same counters on every run.
    state.counters["triangles"] = 0;
    // Scene loads per second.
    state.counters["per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void DrawScene500(benchmark::State& state) {
    if (!BenchWorld::Get().Ready()) return state.SkipWithError("no device");
    // Loading and starting happen before the loop, so only frames are timed.
    gSceneManager.LoadScene(ScenePath(state.range(0) != 0));
    gSceneManager.Start();
    IDirect3DDevice8* device = gVideoSystem.device;
    // From the near edge of the wood, looking across it: about half is in view.
    D3DXMATRIX view;
    SetViewMatrix(&view, D3DXVECTOR3(-60, 6, -10), D3DXVECTOR3(0, 2, 40), D3DXVECTOR3(0, 1, 0));
    int drawnTriangles = 0;
    for (auto _ : state) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->SetTransform(D3DTS_VIEW, &view);
        // The frustum is rebuilt after the view transform is set, so culling in Render uses this
        // frame's view.
        UpdateFrustum(device, ViewFrustum);
        gSceneManager.Render();
        // Read each frame; the count from the last frame is the one reported.
        drawnTriangles = gSceneManager.triangles;
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // Waiting makes each timed frame include the GPU's work, not just the submission.
        device->WaitForGpu();
    }
    state.counters["triangles"] = drawnTriangles;
    state.counters["per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Stopping and clearing leaves the scene manager empty for the next run.
    gSceneManager.Stop();
    gSceneManager.Clear();
}

// Arg 0 loads the plain scene, 1 the octree scene.
BENCHMARK(LoadScene500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(DrawScene500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

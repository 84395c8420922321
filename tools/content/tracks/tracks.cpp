/*
 * Builds every track and writes its files: light map, mini-map, two scene files, menu shots and a
 * preview, then the track and tour lists. Mesh boxes and average picture colours come from content
 * already in `out` when GenerateTracks runs. Each design gets its own thread, which runs
 * BuildTrack and then all outputs for that track, writing only its own slot of `entries`.
 * BuildTrack chains route design, ground, grading, heightfield, painting, sun and scenery, all
 * drawing on one Rng seeded from the run seed and the design's salt.
 */
#include "tracks/tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "generator.h"
#include "meshes/cars.h"
#include "pictures/painter.h"
#include "preview/chase_view.h"
#include "preview/contact_sheet.h"
#include "rng.h"
#include "tracks/ground.h"
#include "tracks/heightfield.h"
#include "tracks/minimap.h"
#include "tracks/route.h"
#include "tracks/scene_writer.h"
#include "tracks/track_lists.h"

namespace content {
namespace {

const std::string kBlank = "\xE0";
constexpr size_t kShots = 11;  // Shot00..Shot09 and Shot10

TrackDesign Design(const std::string& name, const std::string& stem, Theme theme, int vertices,
                   float cell, float radius, float aspect, float wiggle, int harmonics,
                   float relief, float rim, int crests) {
    TrackDesign d;
    d.name = name, d.stem = stem, d.theme = theme, d.vertices = vertices, d.cell = cell;
    d.radius = radius, d.aspect = aspect, d.wiggle = wiggle, d.harmonics = harmonics;
    d.relief = relief, d.rim = rim, d.crests = crests;
    // Hashing the stem gives each track its own random streams under the same run seed.
    d.salt = Rng::Hash(stem);
    return d;
}

MeshBox BoxOf(const formats::EmdFile& mesh) {
    MeshBox box;
    bool any = false;
    for (const auto& object : mesh.objects)
        for (const auto& v : object.vertices)
            for (int a = 0; a < 3; ++a) {
                const float p = v.position[size_t(a)];
                // The first vertex seeds both min and max. any turns true only after its z axis,
                // so a mesh with no vertices keeps the default 0..1 box.
                box.min[a] = any ? std::min(box.min[a], p) : p;
                box.max[a] = any ? std::max(box.max[a], p) : p;
                if (a == 2) any = true;
            }
    return box;
}

uint32_t Average(const formats::Image& img) {
    uint64_t sum[3] = {};
    const size_t n = size_t(img.width) * size_t(img.height);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += img.rgba[i * 4 + size_t(c)];
    // An empty image falls back to a fixed colour, the same one as an unknown name in
    // GenerateTracks. Otherwise the result is the per-channel mean with alpha 255.
    if (n == 0) return 0xFF808080u;
    return Argb(255, int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
}

// A turn arrow painted on the road: v runs along the way of travel (ahead at the
// bottom), u toward the driver's left.
Image PaintArrow(bool left) {
    // The picture is 64 x 64 and starts transparent. side mirrors every x about column 32, so the
    // left and right arrows are exact mirror images.
    Image img(64, 64, 0x00000000u);
    const float side = left ? 1.0f : -1.0f;
    const uint32_t paint = 0xF0F4F4F0u;
    Line(img, 32 - side * 10, 6, 32 - side * 10, 34, 7, paint);
    Line(img, 32 - side * 10, 34, 32 + side * 14, 50, 7, paint);
    Line(img, 32 + side * 14, 50, 32 + side * 16, 34, 6, paint);
    Line(img, 32 + side * 14, 50, 32 - side * 2, 56, 6, paint);
    return img;
}

std::string Shown(std::string name) {
    // Turns the 0xE0 blank byte into a space for captions and preview titles.
    std::replace(name.begin(), name.end(), '\xE0', ' ');
    return name;
}

}  // namespace

std::vector<TrackDesign> TrackDesigns() {
    // The first three are open from the start; the rest are unlocked in tournaments.
    // Loops of about two kilometres, a lap of half a minute at believable
    // speeds: long sweepers, a few tight bends where the higher bend
    // frequencies pile up, crests on the straights.
    return {
        Design("Countryside" + kBlank + "1", "countryside1", Theme::kCountryside, 145, 9.2f, 245,
               1.2f, 0.4f, 5, 18, 35, 2),
        Design("Wild" + kBlank + "West" + kBlank + "1", "wildwest1", Theme::kWildWest, 151, 9.0f,
               260, 1.0f, 0.5f, 5, 22, 30, 3),
        Design("Greece", "greece", Theme::kGreece, 151, 9.2f, 260, 0.9f, 0.5f, 6, 30, 50, 2),
        Design("Countryside" + kBlank + "2", "countryside2", Theme::kCountryside, 149, 9.2f, 259,
               1.25f, 0.45f, 5, 24, 40, 3),
        Design("Wild" + kBlank + "West" + kBlank + "2", "wildwest2", Theme::kWildWest, 151, 9.2f,
               262, 0.9f, 0.55f, 7, 26, 35, 3),
        Design("Canyon", "canyon", Theme::kWildWest, 161, 9.2f, 285, 1.2f, 0.5f, 6, 10, 85, 2),
        Design("Olympia", "olympia", Theme::kGreece, 155, 9.4f, 280, 1.1f, 0.55f, 7, 36, 55, 3),
    };
}

Track BuildTrack(const TrackDesign& design, uint64_t seed, const MeshBoxLookup& boxes) {
    Track track;
    track.design = design;
    track.roadHalfWidth = kRoadHalfWidth;
    // A Wild West design with a high rim (Canyon, rim 85) gets scenery density 0.6 instead of the
    // default.
    if (design.theme == Theme::kWildWest && design.rim > 60) track.design.scenery = 0.6f;
    Rng rng(seed ^ design.salt, "track");
    // The route is kept within half the map minus the coverage margin and 2 more, so the ground
    // the chase camera can see stays on the heightfield. For Countryside 1 that is 144 * 9.2 / 2 =
    // 662.4, giving 410.4.
    const float half = float(design.vertices - 1) * design.cell / 2;
    track.route = DesignRoute(design, rng, half - kCoverageMargin - 2.0f);
    // Every stage draws from the same rng in sequence, so reordering these calls changes every
    // later result for the same seed.
    const uint32_t groundSeed = uint32_t(rng.Next());
    const auto natural = NaturalGround(design, groundSeed);
    GradeRoute(design, rng, natural, track.route);
    track.ground = BuildHeightfield(design, track.route, natural);
    track.set = GroundSetFor(design.theme);
    PaintGround(track, groundSeed + 1);
    // The yaw is drawn in radians. The horizontal part is scaled by sqrt(1 - 0.75²) ≈ 0.661, which
    // makes the sun vector unit length.
    const float sunYaw = float(rng.Range(0.3, 1.2)), sunUp = 0.75f;
    track.sun = {std::cos(sunYaw) * std::sqrt(1 - sunUp * sunUp), sunUp,
                 std::sin(sunYaw) * std::sqrt(1 - sunUp * sunUp)};
    PlaceScenery(track, boxes, rng);
    // Node names are given after placement, by index: stem_0, stem_1, and so on.
    for (size_t i = 0; i < track.scenery.size(); ++i)
        track.scenery[i].name = design.stem + "_" + std::to_string(i);
    return track;
}

MeshBoxLookup MeshBoxes(const ContentOutput& out) {
    // Keyed by file name after the last slash. The shared_ptr keeps the map alive inside every
    // copy of the returned lambda, and an unknown name gets the default 0..1 box.
    auto boxes = std::make_shared<std::map<std::string, MeshBox>>();
    for (const ContentOutput::Mesh& m : out.Meshes()) {
        const size_t slash = m.path.find_last_of('/');
        (*boxes)[m.path.substr(slash + 1)] = BoxOf(m.mesh);
    }
    return [boxes](const std::string& name) {
        auto it = boxes->find(name);
        return it == boxes->end() ? MeshBox{} : it->second;
    };
}

void GenerateTracks(const ContentOptions& options, ContentOutput& out) {
    SavePicture(out, "Texture/TerraDecals/arrow_left.tga", PaintArrow(true));
    SavePicture(out, "Texture/TerraDecals/arrow_right.tga", PaintArrow(false));
    // Only meshes and pictures already in `out` are found here; the arrows saved just above are
    // included in the averages.
    const MeshBoxLookup boxes = MeshBoxes(out);
    std::map<std::string, uint32_t> average;
    for (const ContentOutput::Picture& p : out.Pictures()) {
        const size_t slash = p.path.find_last_of('/');
        average[p.path.substr(slash + 1)] = Average(p.image);
    }
    const ColourLookup colours = [&average](const std::string& name) {
        auto it = average.find(name);
        return it == average.end() ? 0xFF808080u : it->second;
    };
    const std::vector<TrackDesign> designs = TrackDesigns();
    const TextureLookup textures = PictureLookup(out.Pictures());
    auto meshMap = std::make_shared<std::map<std::string, formats::EmdFile>>();
    for (const ContentOutput::Mesh& m : out.Meshes())
        (*meshMap)[m.path.substr(m.path.find_last_of('/') + 1)] = m.mesh;
    // Returns a pointer into the shared map, or nullptr for an unknown name.
    const MeshLookup meshes = [meshMap](const std::string& name) -> const formats::EmdFile* {
        auto it = meshMap->find(name);
        return it == meshMap->end() ? nullptr : &it->second;
    };
    const std::vector<CarDesign> cars = CarDesigns();
    std::vector<TrackEntry> entries(designs.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < designs.size(); ++i)
        workers.emplace_back([&, i] {
            const TrackDesign& d = designs[i];
            const Track track = BuildTrack(d, options.seed, boxes);
            const formats::Image light = BakeLightMap(track, 512);
            SavePicture(out, "Texture/TerraLayers/light_" + d.stem + "0.jpg", light);
            const std::string map = "map_" + d.stem + ".tga";
            const formats::Image mini = DrawMiniMap(track, 256);
            SavePicture(out, "Texture/HUD/" + map, mini);
            const char* skies[3] = {"sky_countryside.emd", "sky_west.emd", "sky_greece.emd"};
            const SceneNames names{"light_" + d.stem, map, skies[int(d.theme)]};
            entries[i] = {d.name, d.stem + "_fwd.txt", d.stem + "_bck.txt", "Texture/HUD/" + map};
            out.WriteText("Data/Scenes/" + entries[i].forward,
                          WriteScene(track, false, names, boxes));
            out.WriteText("Data/Scenes/" + entries[i].backward,
                          WriteScene(track, true, names, boxes));
            // The menu's slideshow: eleven chase views, spread over the tracks.
            for (size_t shot = i; shot < kShots; shot += designs.size()) {
                ChaseView v;
                const size_t n = track.route.points.size();
                // The view sits (shot * 37 % 100 + 10) / 120 of the way round from the start,
                // between 1/12 and 109/120 of the loop. Shot 3 gives 21/120, about 17.5%.
                v.sample = int((size_t(track.route.start) + n * (shot * 37 % 100 + 10) / 120) % n);
                v.backward = shot % 2 == 1;
                v.distance = 30.0f + float(shot % 3) * 8.0f;
                // Yaw offsets cycle -15, -5, 5, 15 degrees. Distances cycle 30, 38, 46.
                v.yawOffset = (float(shot % 4) - 1.5f) * 10.0f;
                const float placing[3][2] = {{0, 0}, {16, -3.5f}, {30, 3.5f}};
                for (size_t c = 0; c < 3; ++c)
                    v.cars.push_back({meshes(cars[(shot + c) % cars.size()].stem + ".emd"), 1.6f,
                                      placing[c][0], placing[c][1]});
                const uint32_t skies[3][2] = {{0xFF3A6AB8u, 0xFFB8D4EEu},
                                              {0xFF2A5AA8u, 0xFFF0C890u},
                                              {0xFF1A5AC8u, 0xFFC0E0F8u}};
                // Two colours per theme, indexed in the Theme enum's order, passed to the
                // renderer.
                const auto& sky = skies[int(d.theme)];
                const formats::Image picture =
                    RenderChaseView(track, light, textures, meshes, v, sky[0], sky[1], 512, 384);
                SavePicture(out,
                            shot < 10 ? "Texture/Shots/Shot0" + std::to_string(shot) + ".jpg"
                                      : "Texture/Shot10.jpg",
                            picture);
            }
            formats::Image view = DrawTopDown(track, light, colours, 512);
            // The mini-map is inset at the top right of the 512-pixel top-down view, scaled to 128
            // x 128.
            Blit(view, mini, 512 - 132, 4, 128, 128);
            char caption[160];
            std::snprintf(caption, sizeof caption, "%s: %.0f m, %zu waypoints, %zu objects",
                          Shown(d.name).c_str(), double(track.route.length),
                          track.route.waypoints.size(), track.scenery.size());
            DrawText(view, caption, 8, 20, 15, 0xFFFFFFFFu, FontFace::kBold);
            out.AddPreview("Track " + std::to_string(i + 1) + ": " + Shown(d.name), view);
        });
    for (std::thread& t : workers) t.join();
    // Runs only after every worker has joined, so all entries are filled.
    out.WriteText("Data/TrackList.txt", WriteTrackList(entries));
    std::vector<std::string> trackNames, carNames;
    // Tours refer to tracks by display name, keeping the 0xE0 blanks, which matches the Name lines
    // in the track list.
    for (const TrackDesign& d : designs) trackNames.push_back(d.name);
    for (const CarDesign& c : CarDesigns()) carNames.push_back(c.name);
    out.WriteText("Data/TourList.txt", WriteTourList(DesignTournaments(trackNames, carNames)));
}

}  // namespace content

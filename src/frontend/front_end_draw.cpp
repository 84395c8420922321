// The front end's frame: the scene, the GUI, the car turntable, the track
// previews, the overlay and the cursor.

#include <cmath>
#include <string_view>

#include "core/frame_globals.h"
#include "data/car_list.h"
#include "data/track_list.h"
#include "frontend/front_end.h"
#include "frontend/race_launch.h"
#include "gui/gui_manager.h"
#include "gui/gui_skin.h"
#include "render/buffer_pool.h"
#include "render/mesh_cache.h"
#include "render/texture_cache.h"
#include "scene/scene_manager.h"
#include "video/video_system.h"

namespace {

// showcaseAngle is in degrees; the wheel placement needs radians (90 gives about 1.5708).
constexpr float kDegToRad = 3.14159265f / 180.0f;

// The preview rectangle of the car, track and tournament screens, and the Top
// Racers map, in fractions of the 1024 x 768 reference screen.
constexpr float kPreview[4] = {411.0f / 1024, 355.5f / 768, 207.0f / 1024, 184.0f / 768};
// Same size as kPreview, placed further left and lower; each rect here is left, top, width,
// height.
constexpr float kTopRacersMap[4] = {204.0f / 1024, 375.5f / 768, 204.0f / 1024, 184.0f / 768};

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// Truncates, clamps to 0..255 and puts alpha in the top byte over white: 127.9 gives 0x7FFFFFFF,
// -3 gives 0x00FFFFFF.
D3DCOLOR WhiteWithAlpha(float alpha) {
    const int a = static_cast<int>(alpha);
    return (static_cast<D3DCOLOR>(a < 0 ? 0 : a > 255 ? 255 : a) << 24) | 0x00FFFFFF;
}

// Rewrites the shared GUI quad with the rectangle and the whole texture (0..1) and draws it as a
// two-triangle strip. Blend and depth state are left to the caller, and a negative quad handle
// draws nothing.
void DrawQuad(IDirect3DDevice8* device, const TextureRef& picture, const float rect[4],
              D3DCOLOR colour) {
    if (gGuiQuad < 0) return;
    gTextureCache.SetTexture(0, picture);
    gBufferPool.UseVertices(0, gGuiQuad);
    gBufferPool.FillQuad(gGuiQuad, rect[0], rect[1], rect[2], rect[3], colour, 0, 0, 1, 1);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void OverBlending(IDirect3DDevice8* device) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

bool Contains(const std::vector<Name64>& names, std::string_view name) {
    for (const Name64& entry : names)
        if (entry.View() == name) return true;
    return false;
}

// Looked up in the cache on every call; a null mesh lets the caller skip that part.
EmdMesh* CarMesh(const FixedString<128>& file, float height) {
    const MeshRef ref = gMeshCache.Load(file.c_str(), "Meshes/Cars/");
    EmdMesh* mesh = gMeshCache.GetMesh(ref.index);
    if (mesh) mesh->SetHeight(height);
    return mesh;
}

}  // namespace

// Loads each track's map on first request and keeps it. The per-track slots are rebuilt empty when
// the track count changes, and an out-of-range index gets a shared empty reference.
const TextureRef& FrontEnd::TrackMap(int track) {
    static const TextureRef kNone;
    if (track < 0 || track >= static_cast<int>(TrackList.size())) return kNone;
    if (trackMaps_.size() != TrackList.size()) trackMaps_.assign(TrackList.size(), TextureRef());
    TextureRef& map = trackMaps_[static_cast<size_t>(track)];
    if (map.index < 0)
        map = gTextureCache.Load(TrackList[static_cast<size_t>(track)].mapTextureName.c_str(), "",
                                 true);
    return map;
}

// Fixed order: scene with depth, GUI without depth, turntable car with depth, then previews,
// overlay and cursor. The fill mode is read first because the GUI is forced solid and the car must
// get wireframe back.
void FrontEnd::Render() {
    IDirect3DDevice8* device = gVideoSystem.device;
    if (!device) return;
    DWORD fillMode = D3DFILL_SOLID;
    device->GetRenderState(D3DRS_FILLMODE, &fillMode);
    const bool wireframe = fillMode == D3DFILL_WIREFRAME;
    device->BeginScene();
    // Wireframe lines leave gaps, so the colour is cleared to opaque black too; otherwise only
    // depth is cleared.
    if (wireframe)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    else
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    SetSceneRenderState(device);
    gSceneManager.Render();

    device->SetTexture(1, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // DrawPreviews lowers this reference to 0 on the tournament screen so the cross-fade's faint
    // pixels survive.
    device->SetRenderState(D3DRS_ALPHAREF, 5);
    // The menus keep their 4:3 shape in the middle of a wider screen.
    gBufferPool.SetQuadFrame(QuadFrame::kCentre);
    if (guiVisible) gGuiManager.DrawGui(device);

    // Blending is off for the car; the source-alpha/one factors make a later blended draw additive
    // unless it sets its own.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    if (wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);

    // Drawn after the GUI with depth on, so the car sits over the menu background.
    if (screenState == kStateQuickCar || screenState == kStateTourCar) DrawTurntable(device);
    if (guiVisible && !splashActive) {
        DrawPreviews(device);
        DrawCursor(device);
    }
    gBufferPool.SetQuadFrame(QuadFrame::kWhole);
    device->EndScene();
}

// Spins the selected car by showcaseAngle: the body with a sphere environment map on stage 1, then
// four wheels about the same vertical axis, then the locked picture if the profile lacks the car.
void FrontEnd::DrawTurntable(IDirect3DDevice8* device) {
    const int carIndex =
        screenState == kStateTourCar ? CurrentProfile.tournamentCar : CurrentProfile.quickCar;
    if (carIndex < 0 || carIndex >= static_cast<int>(CarList.size())) return;
    const CarRecord& car = CarList[static_cast<size_t>(carIndex)];

    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    // u = 0.5·nx + 0.5 and v = −0.5·ny + 0.5 map camera-space normals from −1..1 to 0..1 with y
    // flipped, so a normal pointing up reads texel (0.5, 0).
    D3DMATRIX sphere = {};
    sphere._11 = 0.5f;
    sphere._22 = -0.5f;
    sphere._33 = 1.0f;
    sphere._41 = 0.5f;
    sphere._42 = 0.5f;
    sphere._44 = 1.0f;
    device->SetTransform(D3DTS_TEXTURE1, &sphere);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTexture(1, showcaseEnvMap);

    // Centred between the roof and the wheels' bottom so the car turns about its middle.
    const float top = car.bodyHeight * 0.5f + car.bodyOffset[1];
    const float bottom = car.wheelPositions[0][1] - car.wheelHeight * 0.5f;
    // c is minus the midpoint of top and bottom, so adding it puts that midpoint at y = 0: top 1.0
    // and bottom −0.4 give c = 0.7 − 1.0 = −0.3.
    const float c = (top - bottom) * 0.5f - top;
    if (EmdMesh* body = CarMesh(car.bodyMesh, car.bodyHeight)) {
        body->SetAngles(0, showcaseAngle, 0);
        body->SetPosition(0, c + car.bodyOffset[1], 0);
        body->Render(device);
    }

    // Only the body is environment-mapped; stage 1 returns to modulate without a texture
    // transform.
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetTexture(1, nullptr);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);

    if (EmdMesh* wheel = CarMesh(car.wheelMesh, car.wheelHeight)) {
        // Wheel x (measured from the body's x offset) and z rotate with the body: at 90 degrees
        // (x, z) becomes (−z, x). Odd-indexed wheels get an extra half turn.
        const float a = showcaseAngle * kDegToRad;
        for (int k = 0; k < 4; ++k) {
            const float* p = car.wheelPositions[k];
            const float x = p[0] - car.bodyOffset[0];
            wheel->SetAngles(0, k % 2 == 0 ? showcaseAngle : showcaseAngle + 180.0f, 0);
            wheel->SetPosition(x * std::cos(a) - p[2] * std::sin(a), c + p[1],
                               x * std::sin(a) + p[2] * std::cos(a));
            wheel->Render(device);
        }
    }

    // Depth is off so the car cannot hide the locked picture.
    if (!Contains(CurrentProfile.unlockedCars, car.name.View())) {
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        OverBlending(device);
        DrawQuad(device, lockedPicture, kPreview, kWhite);
    }
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

// The current screen's preview, if it has one, then the overlay across the whole screen in every
// state.
void FrontEnd::DrawPreviews(IDirect3DDevice8* device) {
    const bool racing = RaceRunning();
    switch (screenState) {
        case kStateQuickTrack: {
            device->SetRenderState(D3DRS_ZENABLE, FALSE);
            DrawQuad(device, TrackMap(displayedTrack), kPreview, kWhite);
            const bool unlocked =
                displayedTrack >= 0 && displayedTrack < static_cast<int>(TrackList.size()) &&
                Contains(CurrentProfile.unlockedTracks,
                         TrackList[static_cast<size_t>(displayedTrack)].name.View());
            if (!unlocked) {
                OverBlending(device);
                DrawQuad(device, lockedPicture, kPreview, kWhite);
            }
            break;
        }
        case kStateTopRacers:
            device->SetRenderState(D3DRS_ZENABLE, FALSE);
            DrawQuad(device, TrackMap(displayedTrack), kTopRacersMap, kWhite);
            break;
        case kStateTourRace:
            device->SetRenderState(D3DRS_ZENABLE, FALSE);
            DrawQuad(device, TrackMap(displayedTrack), kPreview, kWhite);
            if (currentRace >= 0 && currentRace < kTourRaceFlags &&
                CurrentProfile.raceDone[currentRace] == 1) {
                OverBlending(device);
                DrawQuad(device, completedPicture, kPreview, kWhite);
            }
            break;
        case kStateTourSelect: {
            device->SetRenderState(D3DRS_ALPHAREF, 0);
            device->SetRenderState(D3DRS_ZENABLE, FALSE);
            OverBlending(device);
            const float t = previewCycleTimer;
            // Opaque until 14.5, then a linear fade to 0 at 25: at 19.75, a = 5.25 / 10.5 = 0.5.
            // Past 25, WhiteWithAlpha clamps the negative alpha to 0.
            const float a = t <= 14.5f ? 1.0f : (25.0f - t) / 10.5f;
            DrawQuad(device, TrackMap(displayedTrack), kPreview, WhiteWithAlpha(a * 255.0f));
            const TourRecord* tour = SelectedTour();
            // The next race's track fades in with the remaining alpha; with currentRace 2 in a
            // 3-track tour, TourRaceTrack is asked for slot 0.
            if (a < 1.0f && tour && tour->trackCount > 0)
                DrawQuad(device, TrackMap(TourRaceTrack((currentRace + 1) % tour->trackCount)),
                         kPreview, WhiteWithAlpha((1.0f - a) * 255.0f));
            if (!tour || !Contains(CurrentProfile.unlockedTours, tour->name.View()))
                DrawQuad(device, lockedPicture, kPreview, kWhite);
            break;
        }
        default:
            break;
    }
    // The whole-screen frame lets the overlay span a wide screen; the centred frame is put back
    // afterwards.
    OverBlending(device);
    // Over a paused race the scene's depth must not hide the overlay.
    if (racing) device->SetRenderState(D3DRS_ZENABLE, FALSE);
    static const float kWholeScreen[4] = {0, 0, 1, 1};
    gBufferPool.SetQuadFrame(QuadFrame::kWhole);
    DrawQuad(device, overlayPicture, kWholeScreen, kWhite);
    gBufferPool.SetQuadFrame(QuadFrame::kCentre);
}

// Draws in two passes at the cursor's fraction of the centred frame, nudged 0.005 left. Nothing is
// drawn while the screen size or the frame width is not positive.
void FrontEnd::DrawCursor(IDirect3DDevice8* device) {
    if (ScreenSize.x <= 0 || ScreenSize.y <= 0) return;
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    const GuiCursor at = MenuCursor();
    if (at.width <= 0) return;
    const float rect[4] = {at.x / at.width - 0.005f, at.y / at.height, 0.03f, 0.04f};
    // The mask darkens where it is bright, then the picture is added.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    // Destination × (1 − source colour): a white mask texel blacks the pixel out, and a black one
    // leaves it as it was.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    DrawQuad(device, cursorAlphaPicture, rect, kWhite);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawQuad(device, cursorPicture, rect, kWhite);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

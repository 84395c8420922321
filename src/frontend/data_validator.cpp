/*
 * Checks the game's data by loading each file through the game's own readers, printing a
 * "problem:" line for each fault found and a closing total to the given stream. Run checks the
 * settings files, then the fixed lists and every file they name in the game's load order, then
 * each remaining file under the working folder whose extension or folder has a reader; a set of
 * resolved paths stops any file from being read twice. During the run, data warnings and message
 * boxes are redirected into one Collector through gCollector and dialogs are turned off. Each
 * Check sets the collector's file and runs a checker, and Flush then prints and counts what was
 * collected.
 */
#include "frontend/data_validator.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/data_warning.h"
#include "data/playlist.h"
#include "data/profile.h"
#include "data/token_reader.h"
#include "data/top_racers.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "gui/glyph_layout.h"
#include "gui/gui_manager.h"
#include "input/key_bindings.h"
#include "platform/d3dx8_texture.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sound_decoder.h"
#include "platform/system.h"
#include "race/hud_check.h"
#include "render/mesh_cache.h"
#include "scene/scene_manager.h"

namespace fs = std::filesystem;

namespace {

// Where the warnings raised while one file is read end up.
struct Collector {
    // Prefixed to every problem collected for it.
    std::string file;
    std::vector<std::string> problems;
};

// Non-null only while Run is active; the sinks ignore messages otherwise, but Problem dereferences
// it, so Problem may only be called during a run.
Collector* gCollector = nullptr;

// A redirected message box becomes "file: caption text".
void CollectBox(const char* caption, const char* text) {
    if (gCollector) gCollector->problems.push_back(gCollector->file + ": " + caption + " " + text);
}

void CollectDataWarning(const char* message) {
    if (gCollector) gCollector->problems.push_back(gCollector->file + ": " + message);
}

// Each char is cast to unsigned char before tolower, as tolower requires.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// e.g. "a/b.emd" ends with ".emd"; a suffix longer than the text never matches.
bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // rfind from position 0 can only match at the start.
    return text.rfind(prefix, 0) == 0;
}

enum class FileKind { kOther, kMesh, kPicture, kSound, kScene, kCar };

// A file's kind goes by its extension first, then by its folder, in any case.
constexpr struct {
    const char* extension;
    FileKind kind;
} kKindByExtension[] = {
    {".emd", FileKind::kMesh},    {".bmp", FileKind::kPicture},  {".tga", FileKind::kPicture},
    {".jpg", FileKind::kPicture}, {".jpeg", FileKind::kPicture}, {".dds", FileKind::kPicture},
    {".png", FileKind::kPicture}, {".wav", FileKind::kSound},    {".ogg", FileKind::kSound},
};
constexpr struct {
    const char* folder;
    FileKind kind;
} kKindByFolder[] = {
    {"data/scenes/", FileKind::kScene},
    {"data/cars/", FileKind::kCar},
};

// Expects a lower-case path with forward slashes; the extension wins, so "data/cars/x.tga" is a
// picture, not a car.
FileKind KindOf(const std::string& lowerPath) {
    for (const auto& entry : kKindByExtension) {
        if (EndsWith(lowerPath, entry.extension)) return entry.kind;
    }
    for (const auto& entry : kKindByFolder) {
        if (StartsWith(lowerPath, entry.folder)) return entry.kind;
    }
    return FileKind::kOther;
}

void Problem(const std::string& text) {
    gCollector->problems.push_back(gCollector->file + ": " + text);
}

// Tried as a plain texture first, then as a cube texture; a problem is raised only when both loads
// fail, and a loaded texture is released at once.
void CheckPicture(IDirect3DDevice8* device, const std::string& path) {
    D3DXIMAGE_INFO info = {};
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                              D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                              nullptr, &texture);
    if (SUCCEEDED(hr)) {
        texture->Release();
        return;
    }
    // Environment maps are cube textures.
    IDirect3DCubeTexture8* cube = nullptr;
    hr = D3DXCreateCubeTextureFromFileExA(device, path.c_str(), 0, 0, 0, D3DFMT_UNKNOWN,
                                          D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                          nullptr, &cube);
    if (SUCCEEDED(hr)) {
        cube->Release();
        return;
    }
    Problem("cannot be read as a picture");
}

// Loading a mesh also loads the textures it names: a missing one is reported
// by the texture cache against this mesh.
void CheckMesh(const std::string& path) {
    const fs::path file(path);
    const std::string folder = file.parent_path().string() + "/";
    const MeshRef mesh = gMeshCache.Load(file.filename().string().c_str(), folder.c_str());
    // Added only when nothing was collected for this file yet, so a warning raised during the load
    // is not followed by a second report; the mesh is unloaded either way.
    if (!gMeshCache.IsLoaded(mesh) && gCollector->problems.empty()) Problem("mesh not loaded");
    gMeshCache.Unload(mesh);
}

void CheckScene(const std::string& path) {
    // A non-zero result is a failed load; the race overlay's own problems are added whatever the
    // result, then the scene is cleared.
    if (gSceneManager.LoadScene(path.c_str()) != 0 && gCollector->problems.empty()) {
        Problem("scene not loaded");
    }
    for (const std::string& problem : RaceOverlayProblems()) Problem(problem);
    gSceneManager.Clear();
}

// Each '=' counts as one width: a file with 127 of them reports "has 127 widths, 128 are needed".
void CheckFontWidths(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) {
        Problem("cannot be read");
        return;
    }
    int widths = 0;
    size_t pos = 0;
    while ((pos = text.find('=', pos)) != std::string::npos) {
        ++widths;
        ++pos;
    }
    if (widths < 128) Problem("has " + std::to_string(widths) + " widths, 128 are needed");
}

// A sample is decoded whole, as the game loads it.
void CheckSample(const std::string& path) {
    std::string bytes;
    if (!ReadGameFile(path, &bytes, kMaxSoundFileBytes)) {
        Problem("cannot be read");
        return;
    }
    PcmSound sound;
    std::string reason;
    // The decoder is given a limit of 5,760,000 frames.
    constexpr size_t kMaxFrames = size_t(120) * 48000;
    if (!DecodeSoundFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kMaxFrames,
                         &sound, &reason)) {
        Problem("is not a sound the game can play (" + reason + ")");
    }
}

// Music is streamed: it must open and give its first sound.
void CheckMusic(const std::string& path) {
    FILE* file = OpenGameFile(path, "rb");
    if (!file) {
        Problem("cannot be read");
        return;
    }
    std::string reason;
    std::unique_ptr<StreamDecoder> decoder =
        StreamDecoder::OpenFile(file, kMaxSoundFileBytes, &reason);
    if (!decoder) {
        Problem("is not music the game can play (" + reason + ")");
        return;
    }
    // Room for 1024 pairs of samples; a read of 1024 that yields nothing means the stream holds no
    // sound.
    int16_t block[1024 * 2];
    if (decoder->Read(block, 1024) <= 0) Problem("holds no sound");
}

// Reported as a data warning, which reaches the collector through the sink set in Run.
void CheckInts(TokenReader& reader, const char* what, int low, int high, int value) {
    if (value < low || value > high) {
        DataWarning(reader.Source(), "%s %d is outside %d..%d", what, value, low, high);
    }
}

void CheckGameIni(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) {
        Problem("cannot be read");
        return;
    }
    TokenReader reader(text, "game.ini");
    // The three values come in this order as plain decimal integers; one that is not a number is
    // reported and the next is still read, but an early end stops the check.
    const char* names[3] = {"effects volume", "music volume", "detail level"};
    const int highs[3] = {100, 100, 7};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        std::string_view token;
        if (!reader.Next(&token)) {
            Problem("ends before the " + std::string(names[i]));
            return;
        }
        if (MatchInt(token, "", 10, &value) != NumberMatch::kOk) {
            Problem(std::string("the ") + names[i] + " is not a number");
            continue;
        }
        CheckInts(reader, names[i], 0, highs[i], value);
    }
}

void CheckVideoIni(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) {
        Problem("cannot be read");
        return;
    }
    TokenReader reader(text, "video.ini");
    int fullScreen = 1, width = 800, height = 600, bits = 32, depth = 24, samples = 0;
    int brightness = 100;
    // The && chain stops at the first setting that cannot be read, so any failure reports the
    // short file and skips the range checks.
    if (!(reader.ReadInt("FullScreen", &fullScreen) && reader.ReadInt("Width", &width) &&
          reader.ReadInt("Heigth", &height) && reader.ReadInt("BitCount", &bits) &&
          reader.ReadInt("ZBuffer_Depth", &depth) && reader.ReadInt("MultiSampleType", &samples) &&
          reader.ReadInt("Brightness", &brightness))) {
        Problem("ends before its seventh setting");
        return;
    }
    CheckInts(reader, "FullScreen", 0, 1, fullScreen);
    CheckInts(reader, "Width", 320, 16384, width);
    CheckInts(reader, "Heigth", 200, 16384, height);
    if (bits != 16 && bits != 32) Problem("BitCount " + std::to_string(bits) + " is not 16 or 32");
    if (depth != 16 && depth != 24 && depth != 32) {
        Problem("ZBuffer_Depth " + std::to_string(depth) + " is not 16, 24 or 32");
    }
    CheckInts(reader, "MultiSampleType", 0, 16, samples);
    CheckInts(reader, "Brightness", 0, 255, brightness);
}

// Only parses: any faults arrive as data warnings from ParseCarFile.
void CheckCar(const std::string& path) {
    std::string text;
    CarRecord car;
    if (ReadGameFile(path, &text)) ParseCarFile(text, path.c_str(), &car);
}

void CheckProfile(const std::string& path) {
    std::string text;
    if (!ReadGameFile(path, &text)) {
        Problem("cannot be read");
        return;
    }
    Profile profile;
    // The profile is reset with a name before parsing so settings absent from the file still hold
    // values.
    ResetProfile(&profile, "Player");
    ParseProfile(text, path.c_str(), &profile);
}

// Every name a tournament uses must be a record the game has.
void CheckTournamentNames() {
    // Uses the track, car and tournament lists already loaded, so it must run after them; races
    // are bounded by both trackCount and kMaxTourRaces.
    for (const TourRecord& tour : TourList) {
        const std::string shown(tour.name.View());
        for (int r = 0; r < tour.trackCount && r < kMaxTourRaces; ++r) {
            if (FindTrack(tour.races[r].trackName.View()) < 0) {
                Problem("the tournament \"" + std::string(PrintableToken(shown)) +
                        "\" races on \"" + PrintableToken(tour.races[r].trackName.View()) +
                        "\", which is not in Data/TrackList.txt");
            }
        }
        for (const Name64& car : tour.unlockedCars) {
            if (FindCar(car.View()) < 0)
                Problem("the tournament \"" + shown + "\" unlocks a car \"" +
                        PrintableToken(car.View()) + "\" that is not in the car list");
        }
        for (const Name64& track : tour.unlockedTracks) {
            if (FindTrack(track.View()) < 0)
                Problem("the tournament \"" + shown + "\" unlocks a track \"" +
                        PrintableToken(track.View()) + "\" that is not in Data/TrackList.txt");
        }
        for (const Name64& other : tour.unlockedTours) {
            if (FindTour(other.View()) < 0)
                Problem("the tournament \"" + shown + "\" unlocks a tournament \"" +
                        PrintableToken(other.View()) + "\" that is not in Data/TourList.txt");
        }
    }
}

// The files the game opens by fixed names, beyond the lists: pictures, meshes
// and sounds of the menus and of every race.
constexpr const char* kFrontEndPictures[] = {
    "Texture/gui_skin.tga",     "Data/GUI/Font.tga",      "Texture/Loading_bar.jpg",
    "Texture/Loading.tga",      "Texture/colomn_3.jpg",   "Texture/Cur.BMP",
    "Texture/Cur_alpha.BMP",    "Texture/Scraps.tga",     "Texture/SimpleSh.jpg",
    "Texture/Completed.tga",    "Texture/Locked.tga",     "Texture/Shot10.jpg",
    "Texture/ShowCase_Env.BMP", "Texture/spheremap2.bmp", "Texture/Env_cubemap.dds",
};
// Mixed meshes and pictures; CheckTracks picks each file's reader by its extension.
constexpr const char* kRaceFiles[] = {
    "Meshes/Sphere.EMD",   "Meshes/Cube.emd",    "Meshes/cylinder.EMD",
    "Texture/Bonuses.tga", "Texture/roller.tga", "Texture/Terra/Black.bmp",
};
constexpr const char* kRaceSamples[] = {
    "Sound/events/carcrash01.ogg", "Sound/events/carcrash02.ogg", "Sound/events/carcrash03.ogg",
    "Sound/events/carcrash04.ogg", "Sound/events/carcrash05.ogg", "Sound/events/carcrash06.ogg",
    "Sound/events/carcrash07.ogg", "Sound/events/take_bonus.wav", "Sound/events/beep01.ogg",
};

// One validation run: its state lives only as long as ValidateGameData's call.
class Validation {
public:
    Validation(IDirect3DDevice8* device, FILE* out) : device_(device), out_(out) {}

    ValidationReport Run();

private:
    // Reads path through check unless it was read already. A missing file is
    // a problem when required, saying which file named it.
    void Check(const std::string& path, bool required, const std::string& namedBy,
               const std::function<void(const std::string&)>& check);
    void Flush();
    void CheckByKind(const std::string& path);
    void CheckLists();
    void CheckCars();
    void CheckPlaylist(const char* path);
    void CheckTracks();

    IDirect3DDevice8* device_;
    // Problems and the summary are written here.
    FILE* out_;
    ValidationReport report_;
    Collector collector_;
    // Resolved paths already read; a missing file is never added, so each required reference to it
    // reports its own problem with its source.
    std::set<std::string> checked_;
};

// Prints and counts the collected problems, then empties the list for the next file.
void Validation::Flush() {
    for (const std::string& problem : collector_.problems) {
        std::fprintf(out_, "problem: %s\n", problem.c_str());
        ++report_.problems;
    }
    collector_.problems.clear();
}

void Validation::Check(const std::string& path, bool required, const std::string& namedBy,
                       const std::function<void(const std::string&)>& check) {
    // The set and the messages both use the resolved path.
    const std::string resolved = ResolvePath(path);
    if (checked_.count(resolved)) return;
    if (!IsRegularFile(resolved)) {
        if (!required) return;
        collector_.file = resolved;
        Problem(namedBy.empty() ? "is missing; the game needs it"
                                : "is missing; " + namedBy + " names it");
        Flush();
        return;
    }
    checked_.insert(resolved);
    collector_.file = resolved;
    // Cleared so the empty() tests in CheckMesh and CheckScene see only this file's problems.
    collector_.problems.clear();
    check(resolved);
    // Counts files that exist and were read, not missing ones.
    ++report_.files;
    Flush();
}

// Not required: a file that is missing by now is skipped, and one already checked by name is
// skipped through checked_.
void Validation::CheckByKind(const std::string& path) {
    const std::string lower = Lower(path);
    auto read = [&](const std::function<void(const std::string&)>& check) {
        Check(path, false, "", check);
    };
    switch (KindOf(lower)) {
        case FileKind::kMesh:
            read(CheckMesh);
            break;
        case FileKind::kPicture:
            read([&](const std::string& p) { CheckPicture(device_, p); });
            break;
        case FileKind::kSound:
            // Music and samples share the formats; a sample's whole decode covers both.
            read(StartsWith(lower, "sound/music/") ? CheckMusic : CheckSample);
            break;
        case FileKind::kScene:
            read(CheckScene);
            break;
        case FileKind::kCar:
            read(CheckCar);
            break;
        case FileKind::kOther:
            break;
    }
}

void Validation::CheckLists() {
    // The skin must define at least 16 elements.
    Check("Data/Skin.txt", true, "", [](const std::string& p) {
        GUI_Skin skin;
        skin.LoadSkin(p.c_str());
        if (skin.elements.size() < 16) {
            Problem("defines " + std::to_string(skin.elements.size()) +
                    " elements; the widgets use 16");
        }
    });
    Check("Data/GUI/FontWidth.ini", true, "", CheckFontWidths);
    Check("Data/GUI/GUI.txt", true, "", [](const std::string& p) {
        // The layout is loaded into a throwaway manager, so the live gGuiManager is left
        // untouched.
        auto layout = std::make_unique<GuiManager>();
        layout->LoadLayout(p.c_str());
    });
    for (const char* picture : kFrontEndPictures) {
        Check(picture, true, "", [&](const std::string& p) { CheckPicture(device_, p); });
    }
    // Shot00.jpg to Shot09.jpg, each required.
    for (int i = 0; i < 10; ++i) {
        Check("Texture/Shots/Shot0" + std::to_string(i) + ".jpg", true, "",
              [&](const std::string& p) { CheckPicture(device_, p); });
    }
    // The game's own order: tracks, tournaments, names, cars, then the times.
    Check("Data/TrackList.txt", true, "", [](const std::string& p) { LoadTrackList(p); });
    // TrackList was just filled by LoadTrackList, so every track's map texture is checked against
    // it.
    for (const TrackRecord& track : TrackList) {
        Check(track.mapTextureName.c_str(), true, "Data/TrackList.txt",
              [&](const std::string& p) { CheckPicture(device_, p); });
    }
    Check("Data/TourList.txt", true, "", [](const std::string& p) { LoadTourList(p); });
    Check("Data/AI Names.txt", true, "", [](const std::string& p) { LoadAiNames(p); });
    CheckCars();
    // Not a file read: the collector's file is set by hand and flushed here, after tracks,
    // tournaments and cars are loaded.
    collector_.file = "Data/TourList.txt";
    CheckTournamentNames();
    Flush();
    // The Top Racers list and the five profile slots are optional.
    Check("Data/TopTen.txt", false, "", [](const std::string& p) { LoadTopRacers(p); });
    for (int slot = 1; slot <= 5; ++slot) {
        Check("Data/Profiles/Slot" + std::to_string(slot), false, "", CheckProfile);
    }
    CheckPlaylist("Data/MenuSoundTrack.txt");
    Check("Sound/Events/MENU1.WAV", true, "", CheckSample);
}

// Every car file the list names, and the meshes and engine sound each names.
void Validation::CheckCars() {
    // Filled by parsing the car list; if the list is missing, no car files are checked.
    std::vector<Name64> carFiles;
    Check("Data/CarList.txt", true, "", [&](const std::string& p) {
        std::string text;
        if (ReadGameFile(p, &text)) ParseCarList(text, p.c_str(), &carFiles);
    });
    for (const Name64& file : carFiles) {
        const std::string path = std::string("Data/Cars/") + file.c_str();
        Check(path, true, "Data/CarList.txt", [](const std::string& p) { LoadCarFile(p); });
    }
    // CarList is filled by the LoadCarFile calls above; each car's body and wheel meshes and
    // engine sound are required.
    for (const CarRecord& car : CarList) {
        const std::string carName =
            std::string("the car \"") + PrintableToken(car.name.View()) + "\"";
        for (const char* mesh : {car.bodyMesh.c_str(), car.wheelMesh.c_str()}) {
            Check(std::string("Meshes/Cars/") + mesh, true, carName, CheckMesh);
        }
        Check(std::string("Sound/SFX/") + car.engineSound.c_str(), true, carName, CheckSample);
    }
}

void Validation::CheckPlaylist(const char* path) {
    Playlist list;
    Check(path, true, "", [&](const std::string& p) { LoadPlaylist(p, &list); });
    // Each entry's path is used as given and named by the playlist file.
    for (const Name64& entry : list.entries) Check(entry.c_str(), true, path, CheckMusic);
}

// Each track's two scenes, then what every race loads besides its scene.
void Validation::CheckTracks() {
    for (const TrackRecord& track : TrackList) {
        const std::string named = std::string("the track \"") + PrintableToken(track.name.View()) +
                                  "\" in Data/TrackList.txt";
        // Both the forward and the backward scene of each track are required.
        for (const Name64* scene : {&track.forwardScene, &track.backwardScene}) {
            Check(std::string("Data/Scenes/") + scene->c_str(), true, named, CheckScene);
        }
    }
    for (const char* file : kRaceFiles) {
        if (KindOf(Lower(file)) == FileKind::kMesh) {
            Check(file, true, "", CheckMesh);
        } else {
            Check(file, true, "", [&](const std::string& p) { CheckPicture(device_, p); });
        }
    }
    for (const char* sample : kRaceSamples) Check(sample, true, "", CheckSample);
    CheckPlaylist("Data/SoundTrack.txt");
}

ValidationReport Validation::Run() {
    std::vector<std::string> files;
    std::error_code error;
    // The file list is gathered first; an error stops the walk without a report, and sorting keeps
    // the output order stable.
    for (fs::recursive_directory_iterator it(".", error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        // generic_string gives forward slashes, matching KindOf's folder prefixes.
        files.push_back(fs::relative(it->path(), ".", error).generic_string());
    }
    std::sort(files.begin(), files.end());

    gCollector = &collector_;
    // The earlier warning sink and dialog setting are saved and restored at the end; the message
    // box sink is set back to null.
    const DataWarningSink previousWarnings = SetDataWarningSink(CollectDataWarning);
    SetMessageBoxSink(CollectBox);
    const bool dialogs = DialogsEnabled();
    SetDialogsEnabled(false);

    // Emptied so every list is loaded fresh by the checks.
    TrackList.clear();
    TourList.clear();
    AiNameList.clear();
    CarList.clear();
    // The settings first, as the game reads them at start-up.
    Check("video.ini", false, "", CheckVideoIni);
    Check("game.ini", false, "", CheckGameIni);
    Check(kControlsFile, false, "", [](const std::string& path) {
        KeyBindings bindings;
        LoadKeyBindings(path.c_str(), &bindings);
    });
    CheckLists();
    CheckTracks();
    // Then every other file the game has a reader for.
    for (const std::string& file : files) CheckByKind(file);
    // Emptied again, so the game's lists are empty when Run returns.
    TrackList.clear();
    TourList.clear();
    AiNameList.clear();
    CarList.clear();

    SetDialogsEnabled(dialogs);
    SetMessageBoxSink(nullptr);
    SetDataWarningSink(previousWarnings);
    gCollector = nullptr;
    // Summary line, flushed so it is written before returning.
    std::fprintf(out_, "validated: %d files, %d problems\n", report_.files, report_.problems);
    std::fflush(out_);
    return report_;
}

}  // namespace

// The device is used only to load pictures for checking.
ValidationReport ValidateGameData(IDirect3DDevice8* device, FILE* out) {
    Validation validation(device, out);
    return validation.Run();
}

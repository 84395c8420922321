#include "frontend/data_validator.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/data_warning.h"
#include "data/playlist.h"
#include "data/top_racers.h"
#include "data/tour_list.h"
#include "data/track_list.h"
#include "gui/glyph_layout.h"
#include "gui/gui_manager.h"
#include "hud/hud_check.h"
#include "platform/d3dx8_texture.h"
#include "platform/files.h"
#include "platform/system.h"
#include "render/mesh_cache.h"
#include "scene/scene_manager.h"

namespace fs = std::filesystem;

namespace {

// Where the warnings raised while one file is read end up.
struct Collector {
    std::string file;
    std::vector<std::string> problems;
};

Collector* gCollector = nullptr;

void CollectBox(const char* caption, const char* text) {
    if (gCollector) gCollector->problems.push_back(gCollector->file + ": " + caption + " " + text);
}

void CollectDataWarning(const char* message) {
    if (gCollector) gCollector->problems.push_back(gCollector->file + ": " + message);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

void Problem(const std::string& text) { gCollector->problems.push_back(gCollector->file + ": " + text); }

void CheckPicture(IDirect3DDevice8* device, const std::string& path) {
    D3DXIMAGE_INFO info = {};
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                              D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              &info, nullptr, &texture);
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

void CheckMesh(const std::string& path) {
    const fs::path file(path);
    const std::string folder = file.parent_path().string() + "/";
    const MeshRef mesh = gMeshCache.Load(file.filename().string().c_str(), folder.c_str());
    if (!gMeshCache.IsLoaded(mesh) && gCollector->problems.empty()) Problem("mesh not loaded");
    gMeshCache.Unload(mesh);
}

void CheckScene(const std::string& path) {
    if (gSceneManager.LoadScene(path.c_str()) != 0 && gCollector->problems.empty()) {
        Problem("scene not loaded");
    }
    for (const std::string& problem : RaceOverlayProblems()) Problem(problem);
    gSceneManager.Clear();
}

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

// Reads one file through the game's own reader for its kind; false when the
// game has no reader for it (it is then not counted).
bool CheckFile(IDirect3DDevice8* device, const std::string& path) {
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".emd")) {
        CheckMesh(path);
    } else if (EndsWith(lower, ".bmp") || EndsWith(lower, ".tga") || EndsWith(lower, ".jpg") ||
               EndsWith(lower, ".jpeg") || EndsWith(lower, ".dds") || EndsWith(lower, ".png")) {
        CheckPicture(device, path);
    } else if (StartsWith(lower, "data/scenes/")) {
        CheckScene(path);
    } else if (lower == "data/tracklist.txt") {
        LoadTrackList(path);
    } else if (lower == "data/tourlist.txt") {
        LoadTourList(path);
    } else if (lower == "data/carlist.txt") {
        LoadCarList(path);  // and every car file it names
    } else if (lower == "data/ai names.txt") {
        LoadAiNames(path);
    } else if (lower == "data/menusoundtrack.txt") {
        Playlist list;
        LoadPlaylist(path, &list);
    } else if (lower == "data/soundtrack.txt") {
        Playlist list;
        LoadPlaylist(path, &list);
    } else if (lower == "data/topten.txt") {
        LoadTopRacers(path);
    } else if (lower == "data/skin.txt") {
        GUI_Skin skin;
        skin.LoadSkin(path.c_str());
        if (skin.elements.size() < 16) {
            Problem("defines " + std::to_string(skin.elements.size()) +
                    " elements; the widgets use 16");
        }
    } else if (lower == "data/gui/gui.txt") {
        auto layout = std::make_unique<GuiManager>();
        layout->LoadLayout(path.c_str());
    } else if (lower == "data/gui/fontwidth.ini") {
        CheckFontWidths(path);
    } else {
        return false;
    }
    return true;
}

}  // namespace

ValidationReport ValidateGameData(IDirect3DDevice8* device, FILE* out) {
    ValidationReport report;
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(".", error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        files.push_back(fs::relative(it->path(), ".", error).generic_string());
    }
    std::sort(files.begin(), files.end());

    Collector collector;
    gCollector = &collector;
    const DataWarningSink previousWarnings = SetDataWarningSink(CollectDataWarning);
    SetMessageBoxSink(CollectBox);
    const bool dialogs = DialogsEnabled();
    SetDialogsEnabled(false);
    for (const std::string& file : files) {
        collector.file = file;
        collector.problems.clear();
        if (!CheckFile(device, file)) continue;
        ++report.files;
        for (const std::string& problem : collector.problems) {
            std::fprintf(out, "problem: %s\n", problem.c_str());
            ++report.problems;
        }
    }
    SetDialogsEnabled(dialogs);
    SetMessageBoxSink(nullptr);
    SetDataWarningSink(previousWarnings);
    gCollector = nullptr;
    std::fprintf(out, "validated: %d files, %d problems\n", report.files, report.problems);
    std::fflush(out);
    return report;
}

/*
 * Runs the game's data validator during a real start-up, against a game folder seeded with one
 * good picture and many broken files, then checks the printed report. ValidatingApp overrides
 * InitGame to register node types, send the validator's output to a temporary file, read that back
 * into output and post WM_CLOSE. The test then looks for one "problem: path: " line per broken
 * file, the two missing list files with tracks before cars, no mention of files the game never
 * reads, and closing totals equal to the returned report.
 */
#include "frontend/data_validator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/frame_globals.h"
#include "formats/bmp_tga.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "video/video_system.h"

namespace {

// Runs the validator inside a real start-up, with the real device.
class ValidatingApp : public TestApp {
public:
    ValidationReport report;
    std::string output;

    void InitGame() override {
        RegisterNodeTypes();
        FILE* out = std::tmpfile();
        report = ValidateGameData(gVideoSystem.device, out);
        // The writes left the position at the end of the file, so it is rewound before reading the
        // text back.
        std::rewind(out);
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) output.append(buffer, got);
        std::fclose(out);
        // Asks the window to close once validation is done; the test expects RunWith to return 0.
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
    }
};

TEST(DataValidator, ReportsEachBrokenFileByName) {
    ScopedGameDir dir;
    SetDialogsEnabled(false);
    // Every file written below is broken on purpose, except good.bmp and notes.odt.
    dir.WriteFile("video.ini", "FullScreen=0 Width=800 Heigth=600 BitCount=32");
    const formats::Bytes bmp = formats::WriteBmp(formats::Image(4, 4, 0xFF00FF00));
    dir.WriteFile("Texture/good.bmp", std::string(bmp.begin(), bmp.end()));
    dir.WriteFile("Texture/broken.tga", "not a picture");
    dir.WriteFile("Meshes/broken.emd", std::string("emd\0\x00\x02", 6));
    dir.WriteFile("Data/Scenes/cut.txt", "3 SceneObjects Begin EMD a Begin 1 2");
    dir.WriteFile("Data/Scenes/empty.txt", "0 A Begin End B Begin End C Begin End");
    dir.WriteFile("Data/GUI/FontWidth.ini", "32=10 33=9");
    dir.WriteFile("notes.odt", "ignored: the game never reads it");
    // The kind goes by the extension in any case, then by the folder.
    dir.WriteFile("Meshes/LOUD.EMD", "not a mesh");
    dir.WriteFile("Data/Scenes/map.png", "a picture by its name");
    dir.WriteFile("Sound/Music/broken.OGG", "not music");
    dir.WriteFile("Sound/SFX/broken.wav", "not a sample");
    dir.WriteFile("Data/Cars/broken.txt", "Name");
    dir.WriteFile("controls.ini", "Throttle=Banana\n");

    ValidatingApp app;
    EXPECT_EQ(app.RunWith(RunOptions{}), 0);

    // Where the wording of a problem is left open, only the path prefix is matched.
    for (const char* problem :
         {"Texture/broken.tga: cannot be read as a picture",
          "Meshes/broken.emd: ", "Meshes/LOUD.EMD: ", "Data/Scenes/cut.txt: ",
          "Data/Scenes/map.png: cannot be read as a picture",
          "Sound/Music/broken.OGG: is not music the game can play",
          "Sound/SFX/broken.wav: is not a sound the game can play",
          "Data/Cars/broken.txt: ", "Data/GUI/FontWidth.ini: ", "video.ini: ", "controls.ini: "}) {
        EXPECT_NE(app.output.find(std::string("problem: ") + problem), std::string::npos)
            << problem << "\n"
            << app.output;
    }
    // The controls.ini problem also names the action and the quoted key it could not read.
    EXPECT_NE(app.output.find("Throttle has the unknown key \"Banana\""), std::string::npos);
    // What the game cannot start without is named, in the game's own order.
    const size_t tracks =
        app.output.find("problem: Data/TrackList.txt: is missing; the game needs it");
    const size_t cars = app.output.find("problem: Data/CarList.txt: is missing; the game needs it");
    // TrackList.txt and CarList.txt are never written, so both must be reported missing.
    EXPECT_NE(tracks, std::string::npos) << app.output;
    EXPECT_LT(tracks, cars) << app.output;
    EXPECT_EQ(app.output.find("notes.odt"), std::string::npos);
    EXPECT_EQ(app.output.find("Log.txt"), std::string::npos);
    // The summary line must print the same file and problem counts that the returned report holds.
    EXPECT_NE(app.output.find("validated: " + std::to_string(app.report.files) + " files, " +
                              std::to_string(app.report.problems) + " problems\n"),
              std::string::npos);
}

}  // namespace

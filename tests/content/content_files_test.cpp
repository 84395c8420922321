/*
 * Checks the game folder that the content fixture generates once per build: every file the game
 * names exists at its exact path, every image, mesh, DDS and sound file parses through its reader,
 * and the car, music, name and picture data stay within the limits the game relies on. All tests
 * read through GeneratedGameDir, ReadGameFile and ReadGameText, so they share one folder and none
 * writes to it. Music brightness and title fitting are measured on freshly composed or computed
 * values, not on files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "content_fixture.h"
#include "formats/audio.h"
#include "formats/bmp_tga.h"
#include "formats/codecs.h"
#include "formats/dds.h"
#include "formats/emd.h"
#include "formats/text_formats.h"
#include "music/music.h"
#include "pictures/painter.h"

namespace fs = std::filesystem;

namespace {

// Lower-cases the extension so mixed-case names such as "Meshes/Sphere.EMD" or "Texture/Cur.BMP"
// reach the same branch as lower-case ones, as ".emd" and ".bmp"; the cast to unsigned char keeps
// std::tolower defined for bytes above 127.
std::string Extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

TEST(GameFolder, HoldsEveryFileTheGameNamesAtItsPath) {
    // Paths keep the case the game spells them in, so on a case-sensitive file system a file
    // generated under other case fails here.
    std::vector<std::string> required = {"Meshes/Sphere.EMD",
                                         "Meshes/Cube.emd",
                                         "Meshes/cylinder.EMD",
                                         "Data/CarList.txt",
                                         "Data/Skin.txt",
                                         "Data/GUI/GUI.txt",
                                         "Data/GUI/Font.tga",
                                         "Data/GUI/FontWidth.ini",
                                         "Texture/gui_skin.tga",
                                         "Texture/Bonuses.tga",
                                         "Texture/Loading.tga",
                                         "Texture/Loading_bar.jpg",
                                         "Texture/roller.tga",
                                         "Texture/SimpleSh.jpg",
                                         "Texture/Completed.tga",
                                         "Texture/Locked.tga",
                                         "Texture/Cur.BMP",
                                         "Texture/Cur_alpha.BMP",
                                         "Texture/Scraps.tga",
                                         "Texture/colomn_3.jpg",
                                         "Texture/Shot10.jpg",
                                         "Texture/spheremap2.bmp",
                                         "Texture/ShowCase_Env.BMP",
                                         "Texture/Env_cubemap.dds",
                                         "Texture/Terra/Black.bmp",
                                         "Texture/splash.tga",
                                         "Sound/events/take_bonus.wav",
                                         "Sound/events/beep01.ogg",
                                         "Sound/events/MENU1.WAV",
                                         "Data/MenuSoundTrack.txt",
                                         "Data/SoundTrack.txt",
                                         "Data/AI Names.txt"};
    // Adds Shot00 to Shot09, ten names, since i runs 0 through 9 inclusive.
    for (int i = 0; i <= 9; ++i)
        required.push_back("Texture/Shots/Shot0" + std::to_string(i) + ".jpg");
    for (int i = 1; i <= 7; ++i)
        required.push_back("Sound/events/carcrash0" + std::to_string(i) + ".ogg");
    // EXPECT with the path streamed, not ASSERT, so one run reports every missing file rather than
    // only the first.
    for (const std::string& path : required) EXPECT_TRUE(GeneratedFileExists(path)) << path;
    EXPECT_TRUE(fs::is_directory(fs::path(GeneratedGameDir()) / "Data/Profiles"));
    EXPECT_TRUE(fs::is_directory(fs::path(GeneratedGameDir()) / "Texture/TerraLayers"));
}

TEST(GameFolder, EveryFileReadsBackThroughItsReader) {
    size_t checked = 0;
    // Walks the folder recursively and hands each file to the reader for its extension; any other
    // extension, such as the text and ini files, is skipped and not counted.
    for (const auto& entry : fs::recursive_directory_iterator(GeneratedGameDir())) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        const formats::Bytes bytes =
            ReadGameFile(fs::relative(entry.path(), GeneratedGameDir()).string());
        const std::string ext = Extension(path);
        std::string error;
        bool ok = true;
        if (ext == ".emd") {
            formats::EmdFile mesh;
            // A mesh must parse and also hold at least one object; an empty object list fails here
            // even if the reader accepts it.
            ok = formats::ReadEmd(bytes, &mesh, &error) && !mesh.objects.empty();
        } else if (ext == ".tga") {
            formats::Image img;
            ok = formats::ReadTga(bytes, &img, &error);
        } else if (ext == ".bmp") {
            formats::Image img;
            ok = formats::ReadBmp(bytes, &img, &error);
        } else if (ext == ".jpg") {
            formats::Image img;
            ok = formats::DecodeImage(bytes, &img, &error);
        } else if (ext == ".dds") {
            formats::DdsInfo info;
            std::vector<formats::Image> faces;
            // Every DDS in the folder must be a cube map with six faces, so a flat DDS fails even
            // when it decodes.
            ok = formats::ReadDds(bytes, &info, &faces, &error) && info.cube && faces.size() == 6;
        } else if (ext == ".wav") {
            formats::Sound s;
            // Every WAV must be mono and non-empty; OGG files may have any channel count.
            ok = formats::ReadWav(bytes, &s, &error) && s.channels == 1 && s.Frames() > 0;
        } else if (ext == ".ogg") {
            formats::Sound s;
            ok = formats::ReadOgg(bytes, &s, &error) && s.Frames() > 0;
        } else {
            continue;
        }
        EXPECT_TRUE(ok) << path << ": " << error;
        ++checked;
    }
    // Only files that reached a reader are counted, so the floor of 150 makes an empty or
    // half-generated folder fail.
    EXPECT_GT(checked, 150u);
}

TEST(Cars, SixCarsWithDistinctDrivingAndMatchingMeshes) {
    std::vector<std::string> files;
    ASSERT_TRUE(formats::ReadNameList(ReadGameText("Data/CarList.txt"), &files));
    ASSERT_GE(files.size(), 6u);
    std::set<std::string> names;
    // Each car's four ratings go into a set; if two cars, or one file listed twice, share all
    // four, the set ends smaller than the list and the last check fails.
    std::set<std::array<float, 4>> ratings;
    for (const std::string& file : files) {
        formats::CarFile car;
        std::string error;
        ASSERT_TRUE(formats::ReadCarFile(ReadGameText("Data/Cars/" + file), &car, &error))
            << file << error;
        names.insert(car.name);
        ratings.insert({car.speedRating, car.accelRating, car.handlingRating, car.massRating});
        for (float r : {car.speedRating, car.accelRating, car.handlingRating, car.massRating}) {
            EXPECT_GE(r, 0);
            EXPECT_LE(r, 100);
        }
        EXPECT_LT(car.maxReverseSpeed, 0) << file;
        EXPECT_GT(car.engineTopHz, car.engineBaseHz) << file;
        EXPECT_TRUE(GeneratedFileExists("Sound/SFX/" + car.engineSound)) << file;
        formats::EmdFile body;
        ASSERT_TRUE(formats::ReadEmd(ReadGameFile("Meshes/Cars/" + car.bodyMesh), &body)) << file;
        ASSERT_TRUE(GeneratedFileExists("Meshes/Cars/" + car.wheelMesh)) << file;
        // Wheels sit under the hull's ends and sides, the mass centre (the
        // origin) between the axles; wheels 1 and 2 are the front pair.
        const float halfLength = car.box1Size[0] / 2, halfWidth = car.box1Size[2] / 2;
        // The first two wheels share one positive x and the third sits at negative x, which puts
        // the origin between the axles; box1Size[0] is taken as the hull's length and box1Size[2]
        // as its width.
        EXPECT_GT(car.wheels[0][0], 0);
        EXPECT_EQ(car.wheels[0][0], car.wheels[1][0]);
        EXPECT_LT(car.wheels[2][0], 0);
        for (const auto& w : car.wheels) {
            // Each wheel lies within half the hull's length of box1Position[0], and its |z| within
            // 0.3 of half the width; a hull 2.0 wide allows |z| from 0.7 to 1.3.
            EXPECT_LT(std::fabs(w[0] - car.box1Position[0]), halfLength) << file;
            EXPECT_NEAR(std::fabs(w[2]), halfWidth, 0.3f) << file;
        }
        // An empty first texture means an untextured material and is skipped; any named one must
        // exist under Texture/.
        for (const auto& m : body.materials) {
            if (!m.texture1.empty()) {
                EXPECT_TRUE(GeneratedFileExists("Texture/" + m.texture1)) << m.texture1;
            }
        }
    }
    EXPECT_TRUE(names.count("Beemer"));
    EXPECT_TRUE(names.count("Mars"));
    EXPECT_EQ(ratings.size(), files.size()) << "two cars rate the same";
}

// An engine sound loops, so the jump from its last sample back to its first must be no larger than
// the largest jump inside it; samples 0.1, 0.3, 0.2 have a largest step of 0.2 and a wrap of 0.1,
// which passes.
TEST(Sounds, EngineLoopsJoinWithoutAClick) {
    for (const auto& entry : fs::directory_iterator(fs::path(GeneratedGameDir()) / "Sound/SFX")) {
        formats::Sound s;
        ASSERT_TRUE(
            formats::ReadWav(ReadGameFile("Sound/SFX/" + entry.path().filename().string()), &s));
        // More than half a second of frames: at 22050 Hz, over 11025.
        ASSERT_GT(s.Frames(), size_t(s.rate / 2));
        float largestStep = 0;
        for (size_t i = 1; i < s.samples.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(s.samples[i] - s.samples[i - 1]));
        const float wrapStep = std::fabs(s.samples.front() - s.samples.back());
        EXPECT_LE(wrapStep, largestStep) << entry.path();
    }
}

TEST(Music, AtLeastThreeMenuAndThreeRacePiecesOfOneToTwoMinutes) {
    std::vector<std::string> menu, race;
    ASSERT_TRUE(formats::ReadNameList(ReadGameText("Data/MenuSoundTrack.txt"), &menu));
    ASSERT_TRUE(formats::ReadNameList(ReadGameText("Data/SoundTrack.txt"), &race));
    EXPECT_GE(menu.size(), 3u);
    EXPECT_GE(race.size(), 3u);
    for (const auto& list : {menu, race})
        for (const std::string& file : list) EXPECT_TRUE(GeneratedFileExists(file)) << file;
    // Every style's tempo goes into a set; a set as large as the style list means no two styles
    // share a tempo.
    std::set<float> tempos;
    for (const content::PieceStyle& style : content::PieceStyles()) {
        const double seconds = content::PieceSeconds(style);
        EXPECT_GE(seconds, 60) << style.file;
        EXPECT_LE(seconds, 120) << style.file;
        tempos.insert(style.bpm);
    }
    EXPECT_EQ(tempos.size(), content::PieceStyles().size());
    // The race pieces are busier than the menu pieces: more energy above the bass.
    auto brightness = [](const formats::Sound& s) {
        double high = 0, all = 0;
        for (size_t i = 1; i < s.samples.size(); ++i) {
            high += std::fabs(s.samples[i] - s.samples[i - 1]);
            all += std::fabs(s.samples[i]);
        }
        return high / std::max(all, 1e-9);
    };
    // Needs at least six styles: index 2 stands for the calm piece and index 5 for the driving
    // one.
    const auto styles = content::PieceStyles();
    const double calm = brightness(content::ComposePiece(styles[2], 1, 12));
    const double driving = brightness(content::ComposePiece(styles[5], 1, 12));
    EXPECT_GT(driving, calm);
}

TEST(DataLists, OpponentNamesAreManyDistinctSingleWords) {
    std::vector<std::string> names;
    ASSERT_TRUE(formats::ReadWordList(ReadGameText("Data/AI Names.txt"), &names));
    EXPECT_GE(names.size(), 12u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& n : names) EXPECT_LT(n.size(), 64u);
}

TEST(Pictures, LoadingScreenLeavesTheBarAreaClearAndBonusesHaveFourIcons) {
    formats::Image loading;
    ASSERT_TRUE(formats::ReadTga(ReadGameFile("Texture/Loading.tga"), &loading));
    // Samples the centre column at 64.5% of the height, inside the bar area, and at 30%, outside
    // it; on a 1024x768 picture these are (512, 495) and (512, 230).
    const int bx = int(0.5f * float(loading.width)), by = int(0.645f * float(loading.height));
    EXPECT_EQ(loading.At(bx, by)[3], 0) << "bar area must be see-through";
    EXPECT_EQ(loading.At(bx, int(0.3f * float(loading.height)))[3], 255);
    formats::Image bonuses;
    ASSERT_TRUE(formats::ReadTga(ReadGameFile("Texture/Bonuses.tga"), &bonuses));
    // Bonuses.tga is read as four equal columns: column k's centre at width*(2k+1)/8 must be inked
    // and its top-left pixel at width*k/4, row 0, clear; for a width of 256 the centres are 32,
    // 96, 160 and 224.
    for (int column = 0; column < 4; ++column) {
        const int cx = bonuses.width * (2 * column + 1) / 8, cy = bonuses.height / 2;
        EXPECT_GT(bonuses.At(cx, cy)[3], 0) << column;
        EXPECT_EQ(bonuses.At(bonuses.width * column / 4, 0)[3], 0) << column;
    }
}

TEST(Pictures, SplashTitleKeepsAClearMarginAtBothEdges) {
    formats::Image splash;
    ASSERT_TRUE(formats::ReadTga(ReadGameFile("Texture/splash.tga"), &splash));
    // A twentieth of the width on each side, e.g. 40 pixels on an 800-wide splash.
    const int margin = splash.width / 20;
    int inked = 0;
    for (int y = 0; y < splash.height; ++y)
        for (int x = 0; x < splash.width; ++x) {
            const int alpha = splash.At(x, y)[3];
            if (alpha == 0) continue;
            ++inked;
            EXPECT_TRUE(x >= margin && x < splash.width - margin)
                << "ink at column " << x << ", row " << y;
            // Stops at the first inked pixel in a margin, so a bad picture gives one failure
            // rather than one per pixel.
            if (x < margin || x >= splash.width - margin) return;
        }
    // At least as many inked pixels as twenty full rows, so a blank or nearly blank title fails.
    EXPECT_GT(inked, splash.width * 20) << "the title is missing";
}

TEST(Pictures, TitlesShrinkOnlyAsFarAsTheirWidthNeeds) {
    struct Case {
        const char* text;
        float size, maxWidth;
    };
    for (const Case& c :
         {Case{"DUNMARROW", 96, 544}, Case{"DUNMARROW", 120, 832}, Case{"COMPLETED", 28, 196},
          Case{"START  FINISH", 36, 464}, Case{"GO", 40, 400}}) {
        // The fitted size must always fit; if the requested size already fits it must come back
        // unchanged, and if not, the text must still fill over 90% of maxWidth, so shrinking stops
        // close to the limit.
        const float size = content::FittedSize(c.text, c.size, c.maxWidth);
        EXPECT_LE(content::TextWidth(c.text, size), c.maxWidth) << c.text;
        if (content::TextWidth(c.text, c.size) <= c.maxWidth)
            EXPECT_EQ(size, c.size) << c.text << " fits and must keep its size";
        else
            EXPECT_GT(content::TextWidth(c.text, size), c.maxWidth * 0.9f) << c.text;
    }
}

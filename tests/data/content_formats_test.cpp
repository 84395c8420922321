// The content tool writes the game's files with its own writers; what it writes
// must read back through the game's readers value for value.

#include <gtest/gtest.h>

#include "data/ai_names.h"
#include "data/car_list.h"
#include "data/playlist.h"
#include "data_test_support.h"
#include "formats/text_formats.h"

// Checks that files made by the content tool's writers in formats parse through the game's readers
// with nothing lost. The car test fills each CarFile field, writes it with WriteCarFile, parses
// the text with ParseCarFile and compares the fields with exact equality. Float fields therefore
// pass only if the writer prints enough digits for each value to parse back to the same float. A
// CapturedWarnings is held around the parse, so any warning the reader raises fails the test. The
// second test feeds WriteNameList output to the car-list and playlist readers and WriteWordList
// output to the AI-name reader, then checks count and order.
TEST(ContentFormats, ACarFileOfTheContentToolReadsBackValueForValue) {
    formats::CarFile written;
    // The name has a non-ASCII byte between its words, so the round trip must keep that byte and
    // keep the name whole.
    written.name = "Dune\xE0Runner";
    written.maxSpeed = 72.5f;
    written.maxReverseSpeed = -18.25f;
    written.accel = 0.375f;
    written.maxSteer = 0.5f;
    // 0.0025f has no exact binary form, so exact equality below holds only if the written digits
    // parse back to this same float.
    written.steer = 0.0025f;
    written.mass = 1.75f;
    written.frontSpring = 3.5f;
    written.rearSpring = 3.125f;
    written.refraction = 2;
    written.bodyMesh = "dune_body.emd";
    written.bodyHeight = 1.5f;
    written.bodyOffset = {0.0f, 0.25f, -0.125f};
    written.box1Size = {2.0f, 1.0f, 4.0f};
    written.box1Position = {0.0f, 0.5f, 0.0f};
    written.box2Size = {1.75f, 0.5f, 3.5f};
    written.box2Position = {0.0f, 1.125f, -0.25f};
    written.wheelMesh = "dune_wheel.emd";
    written.wheelHeight = 0.75f;
    // Four wheel positions, each an x, y, z triple; the loop below compares them as
    // wheelPositions[w][k].
    written.wheels = {{{-0.875f, 0.0f, 1.5f},
                       {0.875f, 0.0f, 1.5f},
                       {-0.875f, 0.0f, -1.5f},
                       {0.875f, 0.0f, -1.5f}}};
    written.engineSound = "dune_engine.wav";
    written.engineBaseHz = 11025.0f;
    written.engineTopHz = 33075.0f;
    written.speedRating = 85.0f;
    written.accelRating = 60.0f;
    written.handlingRating = 45.5f;
    written.massRating = 70.0f;

    // Constructed before the parse so every warning raised while reading is collected; an empty
    // list means the written file needed no repair.
    CapturedWarnings warnings;
    CarRecord car;
    // ASSERT ends the test if the reader rejects the text, since the field checks would then only
    // compare untouched defaults.
    ASSERT_TRUE(ParseCarFile(formats::WriteCarFile(written), "content", &car));
    EXPECT_TRUE(warnings.Lines().empty());
    EXPECT_EQ(car.name.View(), written.name);
    EXPECT_EQ(car.maxSpeed, written.maxSpeed);
    EXPECT_EQ(car.maxReverseSpeed, written.maxReverseSpeed);
    EXPECT_EQ(car.accel, written.accel);
    EXPECT_EQ(car.maxSteer, written.maxSteer);
    EXPECT_EQ(car.steer, written.steer);
    EXPECT_EQ(car.mass, written.mass);
    EXPECT_EQ(car.frontSpring, written.frontSpring);
    EXPECT_EQ(car.rearSpring, written.rearSpring);
    EXPECT_EQ(car.refraction, written.refraction);
    EXPECT_EQ(car.bodyMesh.View(), written.bodyMesh);
    EXPECT_EQ(car.bodyHeight, written.bodyHeight);
    EXPECT_EQ(car.wheelMesh.View(), written.wheelMesh);
    EXPECT_EQ(car.wheelHeight, written.wheelHeight);
    // k runs over the x, y and z of each vector field, and the inner loop checks that axis for all
    // four wheels.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(car.bodyOffset[k], written.bodyOffset[k]);
        EXPECT_EQ(car.box1Size[k], written.box1Size[k]);
        EXPECT_EQ(car.box1Position[k], written.box1Position[k]);
        EXPECT_EQ(car.box2Size[k], written.box2Size[k]);
        EXPECT_EQ(car.box2Position[k], written.box2Position[k]);
        for (int w = 0; w < 4; ++w) EXPECT_EQ(car.wheelPositions[w][k], written.wheels[w][k]);
    }
    EXPECT_EQ(car.engineSound.View(), written.engineSound);
    // The writer and the record name these fields differently; these pairs show which field maps
    // to which.
    EXPECT_EQ(car.engineBaseFrequency, written.engineBaseHz);
    EXPECT_EQ(car.engineTopFrequency, written.engineTopHz);
    EXPECT_EQ(car.speedRating, written.speedRating);
    EXPECT_EQ(car.accelerationRating, written.accelRating);
    EXPECT_EQ(car.handlingRating, written.handlingRating);
    EXPECT_EQ(car.massRating, written.massRating);
}

TEST(ContentFormats, NameAndWordListsOfTheContentToolReadBackInOrder) {
    std::vector<Name64> carFiles;
    // One WriteNameList format serves both the car list and the playlist; checking a later entry
    // shows that order is kept, not just the count.
    ParseCarList(formats::WriteNameList({"beemer.txt", "mars.txt"}), "content", &carFiles);
    ASSERT_EQ(carFiles.size(), 2u);
    EXPECT_EQ(carFiles[1], "mars.txt");

    Playlist list;
    ParsePlaylist(formats::WriteNameList({"Music/a.ogg", "Music/b.ogg"}), "content", &list);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0], "Music/a.ogg");

    std::vector<Name64> names;
    // Word lists hold bare tokens, so the middle name with its non-ASCII byte must stay one entry,
    // giving three names.
    ParseAiNames(formats::WriteWordList({"Bob", "Ann\xE0Lee", "Zed"}), "content", &names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], "Ann\xE0Lee");
}

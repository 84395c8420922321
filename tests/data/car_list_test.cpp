/*
 * Exercises the reading of car files and of the list that names them. CarFile builds a well-formed
 * car text whose values are read by position, and the tests edit it with erase and replace to
 * cause a shifted token, out-of-range numbers, a truncated file and overlong mesh names.
 * ParseCarFile fills one CarRecord, turning unusable numbers back into the record's defaults with
 * a warning, and CheckCarValues runs the range checks on a record by itself. LoadCarList reads the
 * list and each named file into the global CarList, and FindCar looks a car up by name. The
 * fixture clears the game data before and after each test.
 */
#include "data/car_list.h"

#include <gtest/gtest.h>

#include <string>

#include "data_test_support.h"
#include "support/temp_dir.h"

namespace {

// The mass argument lets a test swap the MASS token; the lines run keys, body mesh and height,
// offset, two boxes of size then position, wheel mesh and height, four wheel positions, sound,
// then two frequencies and four ratings.
std::string CarFile(const std::string& name, const std::string& mass = "MASS=1.2") {
    return "Name=" + name +
           "\n"
           "MAX_SPEED=70 MAX_REVERSE_SPEED=-20 ACCEL=0.5 MAX_STEER=0.6 STEER=0.002\n" +
           mass +
           " front_spring=3.5 rear_spring=3.25 Refraction=1\n"
           "body.emd Height=1.6\n"
           "0 0.2 0\n"                  // body offset
           "2 1 4  0 0.5 0\n"           // box 1
           "1.8 0.6 3.6  0 1.1 -0.2\n"  // box 2
           "wheel.emd Height=0.7\n"
           "-0.9 0 1.4  0.9 0 1.4  -0.9 0 -1.4  0.9 0 -1.4\n"
           "engine.wav\n"
           "11025 44100 80 65 70 40\n";
}

class CarListTest : public ::testing::Test {
protected:
    void SetUp() override { ClearGameData(); }
    void TearDown() override { ClearGameData(); }
};

}  // namespace

TEST_F(CarListTest, ReadsEveryPositionOfACarFile) {
    CarRecord car;
    ASSERT_TRUE(ParseCarFile(CarFile("Beemer"), "test", &car));
    EXPECT_EQ(car.name, "Beemer");
    EXPECT_FLOAT_EQ(car.maxSpeed, 70.0f);
    EXPECT_FLOAT_EQ(car.maxReverseSpeed, -20.0f);
    EXPECT_FLOAT_EQ(car.accel, 0.5f);
    EXPECT_FLOAT_EQ(car.maxSteer, 0.6f);
    EXPECT_FLOAT_EQ(car.steer, 0.002f);
    EXPECT_FLOAT_EQ(car.mass, 1.2f);
    EXPECT_FLOAT_EQ(car.frontSpring, 3.5f);
    EXPECT_FLOAT_EQ(car.rearSpring, 3.25f);
    EXPECT_EQ(car.refraction, 1);
    EXPECT_EQ(car.bodyMesh, "body.emd");
    EXPECT_FLOAT_EQ(car.bodyHeight, 1.6f);
    EXPECT_FLOAT_EQ(car.bodyOffset[1], 0.2f);
    EXPECT_FLOAT_EQ(car.box1Size[2], 4.0f);
    EXPECT_FLOAT_EQ(car.box1Position[1], 0.5f);
    EXPECT_FLOAT_EQ(car.box2Size[0], 1.8f);
    EXPECT_FLOAT_EQ(car.box2Position[2], -0.2f);
    EXPECT_EQ(car.wheelMesh, "wheel.emd");
    EXPECT_FLOAT_EQ(car.wheelHeight, 0.7f);
    EXPECT_FLOAT_EQ(car.wheelPositions[0][0], -0.9f);
    EXPECT_FLOAT_EQ(car.wheelPositions[3][2], -1.4f);
    EXPECT_EQ(car.engineSound, "engine.wav");
    EXPECT_FLOAT_EQ(car.engineBaseFrequency, 11025.0f);
    EXPECT_FLOAT_EQ(car.engineTopFrequency, 44100.0f);
    EXPECT_FLOAT_EQ(car.speedRating, 80.0f);
    EXPECT_FLOAT_EQ(car.accelerationRating, 65.0f);
    EXPECT_FLOAT_EQ(car.handlingRating, 70.0f);
    EXPECT_FLOAT_EQ(car.massRating, 40.0f);
}

TEST_F(CarListTest, AMissingKeyShiftsTheRestOfTheCar) {
    CapturedWarnings warnings;
    std::string text = CarFile("Mars");
    // Removes "ACCEL=0.5 ", ten characters, so every value after it is read one token early and
    // the body mesh gets "Height=1.6".
    text.erase(text.find("ACCEL=0.5 "), 10);
    CarRecord car;
    const CarRecord defaults;
    EXPECT_FALSE(ParseCarFile(text, "test", &car));  // one token short at the end
    EXPECT_FLOAT_EQ(car.accel, defaults.accel);      // MAX_STEER= stood in its place
    EXPECT_FLOAT_EQ(car.maxSteer, defaults.maxSteer);
    EXPECT_EQ(car.refraction, 0);
    EXPECT_EQ(car.bodyMesh, "Height=1.6");
    EXPECT_TRUE(warnings.Contains("does not match ACCEL=%f"));
}

// A value that is ignored or makes no sense leaves the car a sound default,
// never a zero that would stall the race.
TEST_F(CarListTest, NumbersNoCarCanHaveLeaveSoundDefaults) {
    const CarRecord defaults;
    const struct {
        const char* from;
        const char* to;
        const char* warning;
        float CarRecord::*field;
    } cases[] = {
        {"MASS=1.2", "MASS=nan", "not a finite number", &CarRecord::mass},
        {"MASS=1.2", "MASS=0", "MASS 0 is outside", &CarRecord::mass},
        {"MASS=1.2", "MASS=1e30", "MASS 1e+30 is outside", &CarRecord::mass},
        {"MASS=1.2", "MASS=-1", "MASS -1 is outside", &CarRecord::mass},
        {"MAX_SPEED=70", "MAX_SPEED=inf", "not a finite number", &CarRecord::maxSpeed},
        {"MAX_SPEED=70", "MAX_SPEED=0", "MAX_SPEED 0 is outside", &CarRecord::maxSpeed},
        {"MAX_REVERSE_SPEED=-20", "MAX_REVERSE_SPEED=5", "MAX_REVERSE_SPEED 5 is outside",
         &CarRecord::maxReverseSpeed},
        {"ACCEL=0.5", "ACCEL=1e-30", "ACCEL 1e-30 is outside", &CarRecord::accel},
        {"STEER=0.002", "STEER=-3", "STEER -3 is outside", &CarRecord::steer},
        {"front_spring=3.5", "front_spring=-1e9", "front_spring -1e+09 is outside",
         &CarRecord::frontSpring},
        {"rear_spring=3.25", "rear_spring=3.4e38", "rear_spring 3.4e+38 is outside",
         &CarRecord::rearSpring},
        {"body.emd Height=1.6", "body.emd Height=0", "body Height 0 is outside",
         &CarRecord::bodyHeight},
        {"11025 44100", "11025 0", "engine top frequency 0 is outside",
         &CarRecord::engineTopFrequency},
    };
    for (const auto& c : cases) {
        CapturedWarnings warnings;
        std::string text = CarFile("Mars");
        // Swaps the first occurrence of the original token for the bad one.
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        CarRecord car;
        ASSERT_TRUE(ParseCarFile(text, "test", &car)) << c.to;
        // The pointer to member picks the one field each case spoils, compared against a default
        // CarRecord.
        EXPECT_EQ(car.*c.field, defaults.*c.field) << c.to;
        EXPECT_TRUE(warnings.Contains(c.warning)) << c.to;
        // A bad value touches only its own field; the ratings near the end are still read.
        EXPECT_FLOAT_EQ(car.accelerationRating, 65.0f) << c.to;  // the rest as read
    }
    // Out of the box, a car of defaults drives: every range check passes.
    CapturedWarnings none;
    CarRecord fresh;
    CheckCarValues("defaults", &fresh);
    EXPECT_FALSE(none.Contains("outside"));
}

TEST_F(CarListTest, LoadsEachListedCarFileAndDropsTheMissingOnes) {
    ScopedGameDir dir;
    // Of four names, missing.txt has no file and short.txt is cut to 60 characters, so both are
    // dropped and the other two keep the list's order, with FindCar giving 1 and -1.
    dir.WriteFile("Data/CarList.txt",
                  "Name=\"beemer.txt\" Name=\"missing.txt\" Name=\"short.txt\" "
                  "Name=\"mars.txt\" End");
    dir.WriteFile("Data/Cars/beemer.txt", CarFile("Beemer"));
    dir.WriteFile("Data/Cars/short.txt", CarFile("Short").substr(0, 60));
    // Written as Mars.TXT while the list says mars.txt, and still loaded, so finding the car file
    // does not depend on case.
    dir.WriteFile("Data/Cars/Mars.TXT", CarFile("Mars"));
    CapturedWarnings warnings;
    LoadCarList("Data/CarList.txt");
    ASSERT_EQ(CarList.size(), 2u);
    EXPECT_EQ(CarList[0].name, "Beemer");
    EXPECT_EQ(CarList[1].name, "Mars");
    EXPECT_EQ(FindCar("Mars"), 1);
    EXPECT_EQ(FindCar("Short"), -1);
    EXPECT_TRUE(warnings.Contains("car dropped"));
}

TEST_F(CarListTest, MeshNamesKeepUpTo127Characters) {
    CapturedWarnings warnings;
    std::string text = CarFile("Beemer");
    // A 127-character body name is kept whole, a 300-character wheel name is cut to 127, and the
    // rest still parses with only one warning.
    text.replace(text.find("body.emd"), 8, std::string(127, 'b'));
    text.replace(text.find("wheel.emd"), 9, std::string(300, 'w'));
    CarRecord car;
    ASSERT_TRUE(ParseCarFile(text, "test", &car));
    EXPECT_EQ(car.bodyMesh.View(), std::string(127, 'b'));
    EXPECT_EQ(car.wheelMesh.View(), std::string(127, 'w'));
    EXPECT_FLOAT_EQ(car.wheelHeight, 0.7f);
    EXPECT_EQ(warnings.Lines().size(), 1u);
}

TEST_F(CarListTest, TheListAloneNamesTheCarFiles) {
    std::vector<Name64> files;
    // Reading stops at End, so c.txt after it is never listed.
    ParseCarList("Name=\"a.txt\" Name=\"b.txt\" End Name=\"c.txt\"", "test", &files);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1], "b.txt");
}

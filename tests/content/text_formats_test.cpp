/*
 * Round-trip tests for the writers and readers in formats/text_formats.h. Each test builds a
 * value, writes it, checks chosen tokens of the SplitTokens output, and reads the text back with
 * the matching reader. Most tests then feed a truncated or malformed text to show that the reader
 * refuses it. Car files, name and word lists, skin elements, GUI layouts and font width tables are
 * covered, along with the number formatting the writers share.
 */
#include <gtest/gtest.h>

#include "formats/text_formats.h"

using namespace formats;

TEST(CarFiles, RoundTripAndKeepTheGamesKeyOrder) {
    CarFile c;
    // The 0xE0 byte is written as a separate literal so that the hex escape does not swallow the
    // following 'D', which is itself a hex digit. The byte must survive writing and reading
    // unchanged.
    c.name =
        "Red\xE0"
        "Devil";
    c.maxSpeed = 14.5f;
    c.maxReverseSpeed = -5;
    c.accel = 0.35f;
    c.maxSteer = 0.55f;
    c.steer = 0.0025f;
    c.mass = 1.2f;
    c.frontSpring = 4.8f;
    c.rearSpring = 5.1f;
    c.refraction = 1;
    c.bodyMesh = "devil.emd";
    c.bodyHeight = 1.4f;
    c.bodyOffset = {0, 0.3f, 0};
    c.box1Size = {4, 0.8f, 2};
    c.box2Position = {-0.25f, 0.7f, 0};
    c.wheelMesh = "devil_wheel.emd";
    c.wheelHeight = 1;
    c.wheels[1] = {1.4f, -0.2f, -0.95f};
    c.engineSound = "devil_engine.wav";
    c.engineBaseHz = 11025;
    c.engineTopHz = 30000;
    c.speedRating = 70;
    c.massRating = 55;
    const std::string text = WriteCarFile(c);
    const auto tokens = SplitTokens(text);
    ASSERT_GE(tokens.size(), 10u);
    EXPECT_EQ(tokens[0],
              "Name=Red\xE0"
              "Devil");
    EXPECT_EQ(tokens[1], "MAX_SPEED=14.5");
    EXPECT_EQ(tokens[9], "Refraction=1");
    EXPECT_EQ(tokens[10], "devil.emd");
    EXPECT_EQ(tokens[11], "Height=1.4");
    // The expected count is a sum of token groups in the writer's order, 48 in all. Token 9 being
    // Refraction and token 10 the bare mesh name pin the key order at that seam.
    EXPECT_EQ(tokens.size(), 10u + 2 + 15 + 2 + 12 + 1 + 6);
    CarFile back;
    std::string error;
    ASSERT_TRUE(ReadCarFile(text, &back, &error)) << error;
    EXPECT_EQ(back.name, c.name);
    EXPECT_FLOAT_EQ(back.steer, 0.0025f);
    EXPECT_EQ(back.wheels[1], c.wheels[1]);
    EXPECT_EQ(back.engineSound, "devil_engine.wav");
    EXPECT_FLOAT_EQ(back.massRating, 55);
    // Only half of the text is given, so the reader must reject a file that stops early.
    EXPECT_FALSE(ReadCarFile(text.substr(0, text.size() / 2), &back));
}

// The cases show a value printed with no padding and at most four decimals, and a value that
// rounds to zero printed as "0" rather than "-0". Example: 0.00012 becomes 0.0001.
TEST(NumberText, HasNoPaddingTheGameWouldReadAsOctal) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"},   {1.5, "1.5"},        {-0.25, "-0.25"},
                 {12, "12"}, {0.00012, "0.0001"}, {-0.00001, "0"}};
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text);
}

TEST(ListFiles, RoundTripAndEndWithEnd) {
    const std::vector<std::string> names = {"beemer.car", "Music/menu1.ogg"};
    const std::string text = WriteNameList(names);
    EXPECT_EQ(SplitTokens(text).back(), "End");
    std::vector<std::string> back;
    ASSERT_TRUE(ReadNameList(text, &back));
    EXPECT_EQ(back, names);
    // A list without its closing End token must be rejected.
    EXPECT_FALSE(ReadNameList("Name=\"a\"", &back)) << "a list without End";
    const std::vector<std::string> words = {"Rusty", "Mae"};
    ASSERT_TRUE(ReadWordList(WriteWordList(words), &back));
    EXPECT_EQ(back, words);
}

TEST(SkinFiles, RoundTripWithThePieceCountOfEachType) {
    std::vector<SkinElement> elements;
    for (int type = 0; type < 4; ++type) {
        SkinElement e;
        e.type = type;
        e.margins = {type, 2, 3, -4};
        // Pieces are filled with i, i+1, i+10 and i+20, so any reordering shows. For type 3 with 8
        // pieces, the last is {7, 8, 17, 27}. The margin -4 shows that negative values survive.
        for (int i = 0; i < SkinPieceCount(type); ++i)
            e.pieces.push_back({i, i + 1, i + 10, i + 20});
        elements.push_back(e);
    }
    std::vector<SkinElement> back;
    ASSERT_TRUE(ReadSkin(WriteSkin(elements), &back));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[3].pieces.size(), 8u);
    EXPECT_EQ(back[1].pieces.size(), 3u);
    EXPECT_EQ(back[3].margins[3], -4);
    EXPECT_EQ(back[3].pieces[7], (std::array<int, 4>{7, 8, 17, 27}));
}

TEST(LayoutFiles, RoundTripQuotedTextsAsTheGameJoinsThem) {
    LayoutWindow w;
    w.name = "IDD_Test";
    w.x = 10;
    w.w = 300;
    w.h = 200;
    w.caption = "Two words";
    LayoutControl pic;
    pic.name = "IDT_Pic";
    pic.hasPicture = true;
    pic.picture = "colomn_3.jpg";
    pic.text = "";
    LayoutControl button;
    button.kind = ControlKind::kButton;
    button.name = "IDT_Go";
    button.centred = true;
    button.style = 2;
    button.text = "Go on then";
    LayoutControl slider;
    slider.kind = ControlKind::kSlider;
    slider.name = "IDT_Slide";
    LayoutControl bar;
    bar.kind = ControlKind::kWinButton;
    bar.name = "IDT_Back";
    bar.text = "Back";
    w.controls = {pic, button, slider, bar};
    std::vector<LayoutWindow> back;
    std::string error;
    // The window is written twice to check that the reader separates consecutive windows. Captions
    // and texts with blanks come back whole, and an empty text stays empty.
    ASSERT_TRUE(ReadLayout(WriteLayout({w, w}), &back, &error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].caption, "Two words");
    ASSERT_EQ(back[0].controls.size(), 4u);
    EXPECT_TRUE(back[0].controls[0].hasPicture);
    EXPECT_EQ(back[0].controls[0].picture, "colomn_3.jpg");
    EXPECT_EQ(back[0].controls[0].text, "");
    EXPECT_EQ(back[0].controls[1].style, 2);
    EXPECT_EQ(back[0].controls[1].text, "Go on then");
    EXPECT_EQ(back[0].controls[2].kind, ControlKind::kSlider);
    EXPECT_EQ(back[0].controls[3].kind, ControlKind::kWinButton);
    // A Static control right after begin, with nothing following it, must make the read fail.
    EXPECT_FALSE(ReadLayout("Window IDD_X 0 0 1 1 \"x\" begin Static", &back));
}

TEST(FontWidthFiles, HoldExactly128Tokens) {
    std::array<int, 128> widths{};
    for (int i = 0; i < 128; ++i) widths[size_t(i)] = i % 30;
    const std::string text = WriteFontWidths(widths);
    EXPECT_EQ(SplitTokens(text).size(), 128u);
    // Widths cycle through 0..29. Entry 33 is written as key 65 with width 3, so each key is its
    // index plus 32.
    EXPECT_EQ(SplitTokens(text)[33], "65=3");
    std::array<int, 128> back{};
    ASSERT_TRUE(ReadFontWidths(text, &back));
    EXPECT_EQ(back, widths);
}

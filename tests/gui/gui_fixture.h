#pragma once
// A GuiManager built from small skin and layout texts, driven frame by frame
// through RouteMouse and RouteKeys without a device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_manager.h"

// Sixteen one-piece elements; element 1 gives windows client margins of 16
// and 32 reference pixels, element 7 a knob of 20 x 24.
std::string TestSkinText();

// Windows A and B overlap; A holds every kind of control.
extern const char* const kTestLayout;

struct GuiEvent {
    int id, event;
    bool operator==(const GuiEvent& o) const { return id == o.id && event == o.event; }
};

class GuiFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Build(const char* layout);
    int Id(const char* name) const;
    Base_Widget* Widget(const char* name) const;
    // Puts the cursor (in pixels of a 1024 x 768 screen) over the centre of a widget.
    void AimAt(const char* name);
    void AimAtPixel(float x, float y) { cursor.x = x, cursor.y = y; }
    // One frame of mouse input with the buttons as given; returns what was reported.
    GuiEvent Frame(bool left = false, bool right = false, int dx = 0, int dy = 0,
                   bool dispatch = true);
    // Presses, in one frame, the keys given (as DirectInput codes).
    GuiEvent Keys(const std::vector<BYTE>& keys);

    GuiCursor cursor = {0, 0, 1024, 768, 1.0f};
    std::vector<std::string> warnings;
};

#pragma once
// Message boxes shown during a test. While a capture lives, dialogs are off:
// every box is answered as if OK (or Yes) was pressed, and its caption and text
// are kept. Captures nest; the innermost one keeps the boxes. The dialog
// setting is restored when the capture ends.

#include <string>
#include <vector>

struct ShownBox {
    std::string caption;
    std::string text;
};

class MessageBoxCapture {
public:
    enum class Echo { kOn, kOff };  // whether boxes still go to stderr

    explicit MessageBoxCapture(Echo echo = Echo::kOn);
    ~MessageBoxCapture();
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

    const std::vector<ShownBox>& Boxes() const { return boxes_; }
    // Each box as "caption: text".
    std::vector<std::string> Lines() const;
    std::vector<std::string> Texts() const;
    void Clear() { boxes_.clear(); }
    // Fails the test once for every box kept so far, naming it.
    void ExpectNone() const;

private:
    static void Keep(const char* caption, const char* text);

    std::vector<ShownBox> boxes_;
    MessageBoxCapture* outer_;
    bool dialogs_;
    Echo echo_;
};

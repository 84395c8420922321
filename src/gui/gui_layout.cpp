// The layout file: every dialog of the game with its controls, in pixels of
// the 1024 x 768 reference screen. Windows and controls are numbered 1, 2, 3
// ... in file order. A damaged file keeps whatever was built before the damage.

#include <string>

#include "data/data_warning.h"
#include "data/token_reader.h"
#include "gui/command.h"
#include "gui/gui_button.h"
#include "gui/gui_manager.h"
#include "gui/gui_slider.h"
#include "gui/gui_static.h"
#include "gui/gui_window.h"
#include "gui/gui_window_button.h"
#include "platform/files.h"

namespace {

// Rectangles in the file are divided by these to get normalised units; for example, x 512 and
// width 256 become 0.5 and 0.25.
constexpr float kReferenceWidth = 1024.0f;
constexpr float kReferenceHeight = 768.0f;
// The longest caption or control text that is kept; longer texts are cut and a warning is given.
constexpr size_t kMaxTextLength = 255;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

// What a control has between its rectangle and its text. Flags are true only as 1.
struct ControlFields {
    // Only the fields a control kind reads are filled in; the rest stay 0, and the picture name
    // stays empty.
    int centred = 0, framed = 0, hasPicture = 0, style = 0;
    std::string picture;
};

// Matches the signature of ControlKind::make, so each table entry can name the widget type it
// creates.
template <class Widget>
Base_Widget* Make() {
    return new Widget;
}

// Called only for Static records, so the cast matches the widget that Make<GUI_Static> created.
void SetUpStatic(Base_Widget* widget, const ControlFields& fields) {
    auto* label = static_cast<GUI_Static*>(widget);
    const bool withPicture = fields.hasPicture == 1;
    label->SetCentred(fields.centred == 1);
    label->SetFramed(fields.framed == 1);
    label->SetHasPicture(withPicture);
    // The picture is loaded only when the flag is exactly 1, which is also the only case in which
    // ReadStaticFields reads a name.
    if (withPicture)
        label->SetPicture(gTextureCache.Load(fields.picture.c_str(), "Texture/", false));
}

void SetUpButton(Base_Widget* widget, const ControlFields& fields) {
    auto* button = static_cast<GUI_Button*>(widget);
    // Routes the button's events to gCommand, which writes them into the manager's lastId and
    // lastEvent.
    button->SetCommand(&gCommand);
    button->SetCentred(fields.centred == 1);
    button->SetStyle(fields.style);
}

// Serves window buttons and sliders, which read no extra fields and only need the command.
template <class Widget>
void SetUpCommand(Base_Widget* widget, const ControlFields&) {
    static_cast<Widget*>(widget)->SetCommand(&gCommand);
}

}  // namespace

// Reads layout text word by word and builds widgets into one GuiManager, with one builder for each
// pass over a text. A false return from any reader ends the pass, and every widget built up to
// then stays in place.
class LayoutBuilder {
public:
    LayoutBuilder(GuiManager* manager, std::string_view text, const char* source)
        : gui_(*manager), in_(text, source), source_(source) {}

    void Build() {
        std::string_view word;
        // An empty text builds nothing and gives no warning.
        if (!in_.Next(&word)) return;
        while (word == "Window") {
            // Each false return from ReadWindow comes after its own warning, so Build adds none
            // here.
            if (!ReadWindow()) return;
            if (!in_.Next(&word)) return;
        }
        // Reached only when the loop ends on a word other than Window.
        DataWarning(source_, "\"%s\" where a Window was expected; the rest of the file is not read",
                    PrintableToken(word));
    }

    // Control records only, each added to the window already built under that name.
    void BuildControls(const std::string& windowName) {
        // The window must already be registered, for example by an earlier BuildLayout on the same
        // manager.
        if (!WindowNamed(windowName)) {
            DataWarning(source_, "no window %s to add controls to", PrintableToken(windowName));
            return;
        }
        std::string_view word;
        // Unlike inside a window body, an unknown word here ends the pass instead of being
        // skipped.
        while (in_.Next(&word)) {
            const ControlKind* kind = FindControlKind(word);
            if (!kind) {
                DataWarning(source_, "\"%s\" is no control; the rest is not read",
                            PrintableToken(word));
                return;
            }
            if (!ReadControl(*kind, windowName)) return;
        }
    }

private:
    // A control keyword of the file and how its widget is read and made.
    struct ControlKind {
        // The word that opens the record in the file.
        std::string_view keyword;
        // The registry type the widget is registered under.
        int type;
        // Reads the fields between the rectangle and the text; it returns false only when the text
        // runs out.
        bool (LayoutBuilder::*readFields)(ControlFields*);
        // Allocates the widget, whose ownership passes to Register.
        Base_Widget* (*make)();
        // Runs once the widget is registered and placed, before its text is set.
        void (*setUp)(Base_Widget*, const ControlFields&);
    };
    // The four kinds, searched in this order by FindControlKind.
    static const ControlKind kControlKinds[];

    static const ControlKind* FindControlKind(std::string_view keyword);

    // Reads the name, rectangle and caption, builds the window, and then reads its body between
    // begin and end.
    bool ReadWindow() {
        std::string name, caption;
        Rect r;
        if (!ReadName(&name) || !ReadRect(&r) || !ReadQuoted(&caption)) return false;
        const bool built = MakeWindow(name, r, caption);
        // Once the registry is full, every later widget would fail to register too, so the file
        // ends here.
        if (full_) return false;
        std::string_view word;
        // Running out of text between the caption and begin counts as truncation.
        if (!in_.Next(&word)) return Truncated();
        if (word != "begin") {
            // One printable buffer serves every warning: the name goes in first.
            const std::string shownName = PrintableToken(name);
            DataWarning(source_,
                        "window %s has \"%s\" where \"begin\" belongs; the rest is not read",
                        shownName.c_str(), PrintableToken(word));
            return false;
        }
        for (;;) {
            if (!in_.Next(&word)) return Truncated();
            if (word == "end") return true;
            if (const ControlKind* kind = FindControlKind(word)) {
                // A window that was not built, because its name was too long, still has its body
                // read so the reader stays in step. Its controls get an empty window name and are
                // read but never built.
                if (!ReadControl(*kind, built ? name : std::string())) return false;
            } else {
                // Only the single word is skipped, so the rest of an unknown record is usually
                // warned about word by word until end or a control keyword comes along.
                DataWarning(source_, "line %d: \"%s\" is no control; skipped", in_.Line(),
                            PrintableToken(word));
            }
        }
    }

    // Static fields: centred, framed and has-picture, followed by the picture name only when
    // has-picture is 1.
    bool ReadStaticFields(ControlFields* fields) {
        if (!ReadInt(&fields->centred) || !ReadInt(&fields->framed) ||
            !ReadInt(&fields->hasPicture)) {
            return false;
        }
        return fields->hasPicture != 1 || ReadQuoted(&fields->picture);
    }

    // Button fields: centred, then style.
    bool ReadButtonFields(ControlFields* fields) {
        return ReadInt(&fields->centred) && ReadInt(&fields->style);
    }

    bool ReadNoFields(ControlFields*) { return true; }

    // Reads the whole record before deciding anything, so the reader stays in step even when the
    // control is dropped. A dropped control (no window, or a name too long) still returns true, so
    // reading goes on.
    bool ReadControl(const ControlKind& kind, const std::string& windowName) {
        std::string name, text;
        Rect r;
        ControlFields fields;
        if (!ReadName(&name) || !ReadRect(&r) || !(this->*kind.readFields)(&fields) ||
            !ReadQuoted(&text)) {
            return false;
        }
        if (windowName.empty() || !NameFits(name)) return true;
        Base_Widget* window = WindowNamed(windowName);
        if (!window) return true;
        Base_Widget* widget = kind.make();
        // On a full registry, Register has already deleted the widget.
        if (!Register(name, kind.type, widget)) return false;
        // The skin goes first because GUI_Button::ApplySkin clears the command and style that
        // setUp sets afterwards.
        widget->ApplySkin(gui_.skin);
        window->AddChild(widget);
        widget->SetPos(r.x, r.y);
        widget->SetSize(r.w, r.h);
        // setUp runs between an empty text and the real one, after the widget is registered,
        // parented, placed and shown, so its settings are in place when the text arrives.
        widget->SetText("");
        widget->Show();
        kind.setUp(widget, fields);
        widget->SetText(text.c_str());
        return true;
    }

    // Returns false when the name is too long or the registry is full; only the latter sets full_.
    // New windows start hidden.
    bool MakeWindow(const std::string& name, const Rect& r, const std::string& caption) {
        if (!NameFits(name)) return false;
        auto* window = new GUI_Window;
        if (!Register(name, kGuiWindow, window)) return false;
        window->ApplySkin(gui_.skin);
        gui_.AddChild(window);
        window->SetPos(r.x, r.y);
        window->SetSize(r.w, r.h);
        window->SetText(caption.c_str());
        window->Hide();
        return true;
    }

    // Takes ownership of the widget: it is deleted when the registry is full.
    bool Register(const std::string& name, int type, Base_Widget* widget) {
        if (gui_.Register(name.c_str(), type, widget)) return true;
        delete widget;
        // Makes ReadWindow and ReadControl stop the rest of the file.
        full_ = true;
        DataWarning(source_, "more than %d widgets; the rest of the file is not read",
                    kMaxGuiWidgets);
        return false;
    }

    // Controls go to the first window of their window's name.
    Base_Widget* WindowNamed(const std::string& name) const {
        // Registry order is file order, so when names repeat the first window built wins.
        for (int i = 0; i < gui_.count; ++i) {
            if (gui_.registry[i].type == kGuiWindow && name == gui_.registry[i].name) {
                return gui_.registry[i].widget;
            }
        }
        return nullptr;
    }

    bool NameFits(const std::string& name) {
        // kGuiNameSize counts the terminator, so a name must be at least one character shorter. A
        // longer name is not cut to fit; its widget is left out.
        if (name.size() < size_t(kGuiNameSize)) return true;
        DataWarning(source_, "the name %s... is longer than %d characters; its widget is left out",
                    PrintableToken(name), kGuiNameSize - 1);
        return false;
    }

    // Any word is accepted as a name, even a keyword.
    bool ReadName(std::string* name) {
        std::string_view word;
        if (!in_.Next(&word)) return Truncated();
        *name = std::string(word);
        return true;
    }

    bool ReadNumber(float* value) {
        std::string_view word;
        if (!in_.Next(&word)) return Truncated();
        *value = 0;
        // A bad number gives a warning and reads as 0 but does not stop the pass; only the end of
        // the text does.
        if (MatchFloat(word, "", value) != NumberMatch::kOk) {
            DataWarning(source_, "line %d: \"%s\" is not a number", in_.Line(),
                        PrintableToken(word));
        }
        return true;
    }

    bool ReadRect(Rect* r) {
        if (!ReadNumber(&r->x) || !ReadNumber(&r->y) || !ReadNumber(&r->w) || !ReadNumber(&r->h)) {
            return false;
        }
        // Example: a width of 512 pixels becomes 0.5, and a height of 384 becomes 0.5.
        r->x /= kReferenceWidth;
        r->w /= kReferenceWidth;
        r->y /= kReferenceHeight;
        r->h /= kReferenceHeight;
        return true;
    }

    bool ReadInt(int* value) {
        std::string_view word;
        if (!in_.Next(&word)) return Truncated();
        *value = 0;
        // Same rule as ReadNumber, but base 10 only.
        if (MatchInt(word, "", 10, value) != NumberMatch::kOk) {
            DataWarning(source_, "line %d: \"%s\" is not a whole number", in_.Line(),
                        PrintableToken(word));
        }
        return true;
    }

    // Words joined by single blanks until one ends with a double quote; the
    // outer quotes are dropped. A word without an opening quote stands alone,
    // so one lost quote cannot swallow the rest of the file.
    bool ReadQuoted(std::string* out) {
        std::string_view word;
        if (!in_.Next(&word)) return Truncated();
        out->clear();
        // Example: an unquoted Hello is taken as the text Hello with a warning, and the next word
        // starts the following field.
        if (word.front() != '"') {
            DataWarning(source_, "line %d: \"%s\" should be a quoted text", in_.Line(),
                        PrintableToken(word));
            Append(out, word);
            return true;
        }
        std::string joined(word.substr(1));
        // A single word such as "Ok" both opens and closes the text. A lone quote character opens
        // a text but does not close it.
        bool closed = word.size() >= 2 && word.back() == '"';
        // Past this only the length matters: the text is cut short anyway.
        bool tooLong = false;
        while (!closed) {
            if (!in_.Next(&word)) return Truncated();
            // Example: "New game" arrives as the words "New and game" and joins to New game.
            closed = word.back() == '"';
            if (!tooLong) {
                joined += ' ';
                joined.append(word);
                // The +1 allows for the closing quote still on the end. Past the limit, later
                // words are still read up to the closing quote but are no longer appended.
                tooLong = joined.size() > kMaxTextLength + 1;
            }
        }
        // A text that is too long keeps its closing quote here, but Append cuts it off along with
        // everything past the limit.
        if (!tooLong) joined.pop_back();  // the closing quote
        Append(out, joined);
        return true;
    }

    void Append(std::string* out, std::string_view text) {
        // Gives one warning per text and cuts the text to the limit.
        if (text.size() > kMaxTextLength) {
            DataWarning(source_, "line %d: a text longer than %zu characters is cut short",
                        in_.Line(), kMaxTextLength);
            text = text.substr(0, kMaxTextLength);
        }
        out->append(text);
    }

    // Returns false so callers can return its result directly.
    bool Truncated() {
        DataWarning(source_, "the file ends inside a window; the rest is not built");
        return false;
    }

    GuiManager& gui_;
    TokenReader in_;
    const char* source_;
    bool full_ = false;
};

const LayoutBuilder::ControlKind LayoutBuilder::kControlKinds[] = {
    {"Static", kGuiStatic, &LayoutBuilder::ReadStaticFields, Make<GUI_Static>, SetUpStatic},
    {"Button", kGuiButton, &LayoutBuilder::ReadButtonFields, Make<GUI_Button>, SetUpButton},
    {"WinButton", kGuiWinButton, &LayoutBuilder::ReadNoFields, Make<GUI_WinButton>,
     SetUpCommand<GUI_WinButton>},
    {"Slider", kGuiSlider, &LayoutBuilder::ReadNoFields, Make<GUI_Slider>,
     SetUpCommand<GUI_Slider>},
};

// A linear search with an exact, case-sensitive comparison.
const LayoutBuilder::ControlKind* LayoutBuilder::FindControlKind(std::string_view keyword) {
    for (const ControlKind& kind : kControlKinds) {
        if (kind.keyword == keyword) return &kind;
    }
    return nullptr;
}

void GuiManager::LoadLayout(const char* path) {
    std::string text;
    // A file that cannot be read builds nothing and leaves the current widgets as they are.
    if (!ReadGameFile(path, &text)) return;
    BuildLayout(text, path);
}

// Adds to whatever the manager already holds; nothing is cleared first.
void GuiManager::BuildLayout(std::string_view text, const char* source) {
    LayoutBuilder(this, text, source).Build();
}

// The text holds control records only, and they are attached to the named, already-built window.
void GuiManager::AddControls(const char* window, std::string_view text, const char* source) {
    LayoutBuilder(this, text, source).BuildControls(window);
}

#pragma once
// The tutorials menu, and the two activities it opens: the interactive guide's lesson page and
// the keyboard explorer.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "core/exercise.h"
#include "core/letter_practice.h"
#include "core/tutorials/lessons.h"
#include "gui/components.h"

namespace zerbavo::gui {

class TutorialsPage : public MenuPage {
public:
    static constexpr MenuOption options[] = {
        {"المرشد التفاعلي لتعلم الكتابة السريعة", "interractive"},
        {"استكشف لوحة المفاتيح", "explorer"},
        {"رجوع", "back"},
    };

    explicit TutorialsPage(PageHost& host);
    void selected() override;

    // Open the lesson page at the first lesson, and the keyboard explorer.
    void open_lessons();
    void open_explorer();
};

inline const wxColour TUTORIAL_BACKGROUND{240, 240, 240};

// The keyboard picture, drawn as it is: a native picture control in a right-to-left window
// mirrors it, legends and all (Windows).
class KeyboardPicture : public wxWindow {
public:
    KeyboardPicture(wxWindow* parent, const wxBitmap& bitmap);
    const wxBitmap& GetBitmap() const { return bitmap; }

private:
    wxBitmap bitmap;
};

// What the lesson page and the explorer share: a title, a text field, the keyboard picture, and
// the tutorials clip on the way back, which also drops any clip still queued.
class TutorialPage : public BasePanel {
public:
    void play_return_clip() override;

    wxStaticText* title_text = nullptr;
    // Holds the reader's focus in a lesson, named by the title and described by the clip's
    // words: a reader follows no focus given to a static text or a bare panel.
    wxTextCtrl* heading = nullptr;
    wxTextCtrl* txt = nullptr;
    // Holds no picture when images/keyboard.jpeg is missing or unreadable.
    KeyboardPicture* keyboard_image = nullptr;

protected:
    TutorialPage(PageHost& host, const wxString& title);
    bool leave() override;
    void focus_title();
    void set_title(const wxString& title);

    bool leaving = false;
};

// The interactive guide: walks the curriculum with Enter, and in its assessments judges the
// letters typed into the answer field.
class Lesson : public TutorialPage {
public:
    explicit Lesson(PageHost& host, int start = 0, int start_part = 0);

    void onHook(wxKeyEvent& event) override;
    void onChar(wxCommandEvent& event);

    // Every judged answer of the assessments, kept for the hard letters view.
    letter_practice::AnswerLog answers{letter_practice::GUIDE_SOURCE, 0};

    // The index of the current unit, and the part the page started at.
    std::pair<int, int> position;
    tutorials::Unit* lesson = nullptr;

    bool typing() const;

protected:
    // Stores the letters answered in the assessments.
    bool leave() override;

private:
    void advance();
    // The assessment now being typed, judged as every exercise is.
    std::optional<exercise::Exercise> assessment_;
    std::shared_ptr<const clips::Catalogue> clips_;
    // The heading's description in a lesson: the words of the part's clip.
    ItemDescription part_description{heading, wxString()};
    // The answer field's description in an assessment: the letter asked.
    std::optional<ItemDescription> item_description;
    // The letter the assessment asks now; empty outside one.
    std::string asked() const;
    // The text of what the current part says, as the reader's description.
    void describe_part();
    // Makes the unit at the current index current, from its beginning.
    void make_current();
    void start_assessment();
};

// The keyboard explorer: every key named by its key-code clip or by the clip of the character
// it types; the fifth Escape in a row leaves.
class KeyboardHelp : public TutorialPage {
public:
    explicit KeyboardHelp(PageHost& host);

    void onHook(wxKeyEvent& event) override;
    void onText(wxCommandEvent& event);

    std::vector<std::string> letters;
    int count = 0;
};

}  // namespace zerbavo::gui

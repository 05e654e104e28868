/*
 * Builds the two tutorial pages on a shared layout of title, heading, text field and keyboard
 * picture. The lesson page takes its unit from the curriculum by position: Enter steps through a
 * teaching unit's parts, while an assessment judges what is typed into the field, and finishing
 * either one moves the position on. The focus sits on the heading while teaching and in the field
 * while assessing. The explorer plays clips for keys and typed characters. Once the leaving flag
 * is set, the input handlers of both pages return at once.
 */
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>

#include "adapters/sound.h"
#include "core/clip_texts.h"
#include "core/database/database.h"
#include "core/tutorials/characters.h"
#include "core/voicing.h"
#include "gui/keyboard_check.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/tutorials.h"

namespace zerbavo::gui {

namespace {

constexpr const char* KEYBOARD_PICTURE = "images/keyboard.jpeg";

const wxFont& bold_font(int points) { return look_font(points, wxFONTWEIGHT_BOLD); }

// The picture, or an empty bitmap: a missing or broken file is no reason to bother the user.
wxBitmap keyboard_picture() {
    wxLogNull quiet;
    // wxImage decodes JPEG only once its handler is registered; looking first keeps a later page
    // from adding a second one.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    if (!wxFileExists(KEYBOARD_PICTURE)) return wxNullBitmap;
    wxImage image;
    if (!image.LoadFile(KEYBOARD_PICTURE, wxBITMAP_TYPE_JPEG) || !image.IsOk()) return wxNullBitmap;
    return wxBitmap(image);
}

}  // namespace

// An empty bitmap has no size to take, so the window falls back to 1 by 1 pixel and painting draws
// nothing.
KeyboardPicture::KeyboardPicture(wxWindow* parent, const wxBitmap& picture)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition,
               picture.IsOk() ? picture.GetSize() : wxSize(1, 1)),
      bitmap(picture) {
    SetMinSize(GetSize());
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        dc.SetLayoutDirection(wxLayout_LeftToRight);
        if (bitmap.IsOk()) dc.DrawBitmap(bitmap, 0, 0);
    });
}

TutorialPage::TutorialPage(PageHost& host, const wxString& title) : BasePanel(host) {
    has_back = true;
    SetBackgroundColour(TUTORIAL_BACKGROUND);
    title_text =
        new wxStaticText(this, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER);
    title_text->SetFont(bold_font(28));
    // Empty: a reader would read its text on focus, over the clip that starts with the page.
    heading = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 4),
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxBORDER_NONE);
    heading->SetBackgroundColour(TUTORIAL_BACKGROUND);
    txt = new wxTextCtrl(this, wxID_ANY);
    txt->SetFont(bold_font(26));
    txt->SetMinSize(wxSize(-1, 62));
    const wxBitmap picture = keyboard_picture();
    keyboard_image = new KeyboardPicture(this, picture);
    if (!picture.IsOk()) keyboard_image->Hide();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(title_text, 0, wxEXPAND | wxALL, 18);
    sizer->Add(heading, 0, wxEXPAND);
    sizer->Add(txt, 0, wxEXPAND);
    sizer->AddStretchSpacer(1);
    sizer->Add(keyboard_image, 0, wxALIGN_CENTER | wxBOTTOM | wxTOP, 20);
    SetSizerAndFit(sizer);
    layout();
}

// The heading is shown before it gets the focus because an assessment hides it, and a hidden
// control cannot take the focus.
void TutorialPage::focus_title() {
    heading->Show();
    Layout();
    heading->SetFocus();
}

void TutorialPage::set_title(const wxString& title) {
    title_text->SetLabel(title);
    // Not the page's too: a reader would say the title twice on arrival.
    set_accessible(heading, title);
    Layout();
}

// Returns true on the first call and false on each later one.
bool TutorialPage::leave() {
    if (leaving) return false;
    leaving = true;
    return true;
}

void TutorialPage::play_return_clip() { player().play("sounds\\tutorials.wav"); }

Lesson::Lesson(PageHost& host, int start, int start_part)
    : TutorialPage(host, to_wx("ترحيب")), position(start, start_part), clips_(clips()) {
    txt->Hide();
    set_accessible(txt, to_wx("اكتب الحرف الذي تسمعه"));
    Layout();
    make_current();
    if (auto* unit = std::get_if<tutorials::Lesson>(lesson)) {
        // A start part outside the unit is ignored: with 3 parts, 0 to 2 are taken, while 3 or -1
        // leaves the unit as the reset made it.
        if (start_part >= 0 && start_part < static_cast<int>(unit->material.size()))
            unit->part = start_part;
        unit->teach();
        describe_part();
        focus_title();
    } else {
        start_assessment();
    }
    // Bound once a unit is current, since onChar reads through the lesson pointer.
    txt->Bind(wxEVT_TEXT, &Lesson::onChar, this);
}

bool Lesson::typing() const { return std::holds_alternative<tutorials::Assessment>(*lesson); }

void Lesson::describe_part() {
    // The words of the clip that plays, for a reader's braille display; an assessment's field
    // carries the letter asked.
    if (auto* unit = std::get_if<tutorials::Lesson>(lesson)) {
        // Past the last part there is no clip to look up, so the description stays as it was.
        if (unit->part < static_cast<int>(unit->material.size()))
            part_description.follow(
                host().services().clip_texts.text_of(unit->material[unit->part]));
    } else if (item_description) {
        item_description->show(asked());
    }
}

// Also empty once every item is answered: with 5 items, an item index of 5 has no letter left.
std::string Lesson::asked() const {
    const auto* assessment = std::get_if<tutorials::Assessment>(lesson);
    if (!assessment || assessment->item >= static_cast<int>(assessment->items.size())) return {};
    return assessment->items[assessment->item].answer;
}

// Points at the unit inside the shared curriculum, not at a copy, so progress is kept in the
// curriculum itself and has to be reset on arrival. The position must already be a valid index.
void Lesson::make_current() {
    lesson = &host().services().curriculum.at(position.first);
    tutorials::reset(*lesson);
    set_title(to_wx(tutorials::title_of(*lesson)));
}

// Call only when the current unit is an assessment; std::get throws otherwise.
void Lesson::start_assessment() {
    auto& assessment = std::get<tutorials::Assessment>(*lesson);
    // The exercise is handed pointers to the answer log and to the unit. The log is declared
    // before assessment_, so it is destroyed after it.
    assessment_.emplace(
        exercise::kind("guide"),
        exercise::Setup{.clips = clips_, .log = &answers, .assessment = &assessment});
    assessment.ask_main();
    // Until the letter is heard the field is described by the unit's title, not the last letter
    // of the one before.
    item_description.emplace(txt, title_text->GetLabel());
    item_description->show({});
    item_description->voice(assessment_->ask(true), asked(), clips_.get());
    tell_keyboard_state(host().services(), 0);  // the guide teaches the Arabic letters
    heading->Hide();
    txt->Show();
    Layout();
    txt->SetFocus();
}

// A key handled here goes no further, while a skipped one travels on to the focused control; that
// is how letters reach the answer field.
void Lesson::onHook(wxKeyEvent& event) {
    if (leaving) return;
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        back();
    } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // In an assessment Enter belongs to the answer field, where it does nothing.
        if (typing())
            event.Skip();
        else
            advance();
    } else if (key == WXK_F2) {
        // F2 repeats the current part of a lesson; in an assessment it only renews the description
        // with the letter asked.
        if (!typing()) std::get<tutorials::Lesson>(*lesson).teach();
        describe_part();
    } else {
        event.Skip();
    }
}

// Needs a teaching unit, which onHook ensures by checking typing() first.
void Lesson::advance() {
    auto& current = std::get<tutorials::Lesson>(*lesson);
    current.next();
    if (!current.done) {
        describe_part();
        return;
    }
    ++position.first;
    // With 4 units, finishing index 3 raises the position to 4, so the page goes back instead of
    // asking for a unit that does not exist.
    if (position.first >= static_cast<int>(host().services().curriculum.size())) {
        back();
        return;
    }
    make_current();
    if (auto* unit = std::get_if<tutorials::Lesson>(lesson)) {
        unit->teach();
        describe_part();
    } else {
        start_assessment();
    }
}

// Takes the field's whole text and empties it each time, so every event is judged by itself. When
// the last answer is in, it moves on to the next unit, which has to be a lesson.
void Lesson::onChar(wxCommandEvent&) {
    if (leaving) return;
    const std::string text = to_utf8(txt->GetValue());
    // ChangeValue raises no text event of its own.
    txt->ChangeValue(wxString());
    if (!typing() || !assessment_) return;
    const exercise::Outcome outcome = assessment_->submit(text);
    if (!outcome.finished) {
        // By now the exercise may have moved to another item, so the description is given the
        // letter asked after the answer was judged.
        item_description->voice(outcome.cues, asked(), clips_.get());
        return;
    }
    exercise::voice(outcome.cues, clips_.get());
    // Dropped before the position moves, so no exercise stays tied to the finished unit.
    assessment_.reset();
    ++position.first;
    make_current();
    txt->Hide();
    Layout();
    focus_title();
    // After the correct sound, not over it.
    std::get<tutorials::Lesson>(*lesson).teach(true, true);
    describe_part();
}

// Saves before the base class sets the flag, and the check above the save keeps a second call from
// storing the answers again. A store error is shown but does not keep the page open.
bool Lesson::leave() {
    if (leaving) return false;
    try {
        answers.save(host().services().session);
    } catch (const database::StoreError& error) {
        host().services().presenters.show_error(GetParent(), to_wx(error.what()));
    }
    return TutorialPage::leave();
}

KeyboardHelp::KeyboardHelp(PageHost& host)
    : TutorialPage(host, to_wx("استكشف لوحة المفاتيح")),
      letters(tutorials::find_clips("tutorials/characters")) {
    heading->Hide();
    // With the heading hidden, the field carries the page's title as its accessible name.
    set_accessible(txt, title_text->GetLabel());
    txt->SetFocus();
    txt->Bind(wxEVT_TEXT, &KeyboardHelp::onText, this);
    player().play("tutorials\\help.wav");
}

void KeyboardHelp::onHook(wxKeyEvent& event) {
    if (leaving) return;
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) ++count;
    // Four Escapes bring the count to 4; the fifth makes it 5 and leaves before a clip is looked
    // up. Another key that has a clip sets it back to 0.
    if (count >= 5) {
        back();
        return;
    }
    if (const auto clip = tutorials::key_clip(key)) {
        if (key != WXK_ESCAPE) count = 0;
        player().play(*clip);
        return;
    }
    // A key without its own clip goes on to the field, and the character it types arrives in
    // onText.
    event.Skip();
}

void KeyboardHelp::onText(wxCommandEvent&) {
    if (leaving) return;
    const std::string text = to_utf8(txt->GetValue());
    txt->ChangeValue(wxString());
    if (const auto clip = tutorials::clip_for_text(letters, text)) player().play(*clip);
}

}  // namespace zerbavo::gui

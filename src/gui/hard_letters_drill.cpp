/*
 * Runs a practice page in two phases, told apart by whether drill_ holds a value. At first a
 * language list is shown; start builds the exercise from past answers, swaps the list for the
 * typing field and asks the first letter. From then on each text change goes through onAnswer to
 * the exercise, whose outcome decides what is voiced and redrawn. leave saves the answers and
 * speaks the totals; the leaving_ flag it sets makes the other handlers ignore late events.
 */
#include "gui/hard_letters_drill.h"

#include <wx/sizer.h>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/clip_texts.h"
#include "core/vocabulary.h"
#include "core/voicing.h"
#include "gui/challenge_page.h"
#include "gui/keyboard_check.h"
#include "gui/services.h"
#include "gui/text.h"

namespace zerbavo::gui {

namespace {

// wxST_NO_AUTORESIZE keeps a label's size when its text changes, leaving the width to the sizer.
wxStaticText* label(wxWindow* parent, const wxString& text, int points, const wxColour& colour) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTER | wxST_NO_AUTORESIZE);
    label->SetFont(look_font(points, wxFONTWEIGHT_BOLD));
    label->SetForegroundColour(colour);
    return label;
}

}  // namespace

HardLettersDrillPage::HardLettersDrillPage(PageHost& host, std::optional<std::uint32_t> seed)
    : HardLettersDrillPage(host, exercise::kind("drill"), seed) {}

HardLettersDrillPage::HardLettersDrillPage(PageHost& host, const exercise::Kind& kind,
                                           std::optional<std::uint32_t> seed)
    : BasePanel(host),
      kind_(kind),
      texts_(*kind.drill),
      generator_(seed ? *seed : host.services().random.seed()),
      clips_(clips()) {
    has_back = true;
    SetBackgroundColour(CHALLENGE_BACKGROUND);
    const int width = get_challenge_content_width();

    auto* card = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    card->SetBackgroundColour(CHALLENGE_CARD);
    auto* title = label(card, to_wx(texts_.title), 34, CHALLENGE_TEXT);
    auto* hint = label(card, to_wx(texts_.hint), 18, CHALLENGE_MUTED_TEXT);

    language_list = create_menu_listbox(card);
    // The row position is later passed to start as the language number, so the table must keep
    // Arabic at 0 and English at 1.
    for (const auto& choice : database::LANGUAGE_LABELS)
        language_list->Append(to_wx(choice.second));
    language_list->SetSelection(0);
    language_list->SetMinSize(wxSize(width, 130));
    set_accessible(language_list, to_wx(texts_.title), to_wx(texts_.hint));

    auto [target_box, target] = make_target_box(card, to_wx("الحرف"), wxString(), 64, width);
    target_display = target;
    // wxTE_PROCESS_TAB stops Tab from being used for moving between controls; onHook then swallows
    // it during the drill.
    txt = new wxTextCtrl(card, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                         wxTE_PROCESS_TAB | wxTE_CENTER);
    txt->SetFont(look_font(30, wxFONTWEIGHT_BOLD));
    txt->SetBackgroundColour(CHALLENGE_INPUT_BACKGROUND);
    txt->SetMinSize(wxSize(width, 84));
    set_accessible(txt, to_wx("منطقة الكتابة"), to_wx(texts_.title));
    item_description.emplace(txt, to_wx(texts_.title));
    // The instructions are a clip; their words are the page's text for the reader.
    const std::string instructions = host.services().clip_texts.text_of(texts_.intro_clip);
    // When the clip has no known text, the hint stands in for it.
    set_accessible(this, wxString(), to_wx(instructions.empty() ? std::string(texts_.hint) : instructions));
    auto [score_box, score] = make_status_box(card, wxString(), CHALLENGE_SUCCESS_BACKGROUND);
    score_label = score;
    score_box->SetMinSize(wxSize(width, 80));

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(title, 0, wxEXPAND | wxBOTTOM, 8);
    content->Add(hint, 0, wxEXPAND | wxBOTTOM, 20);
    content->Add(language_list, 0, wxEXPAND | wxBOTTOM, 20);
    content->Add(target_box, 0, wxEXPAND | wxBOTTOM, 20);
    content->Add(txt, 0, wxEXPAND | wxBOTTOM, 20);
    content->Add(score_box, 0, wxEXPAND);
    auto* card_sizer = new wxBoxSizer(wxVERTICAL);
    card_sizer->Add(content, 0, wxEXPAND | wxALL, 40);
    card->SetSizer(card_sizer);
    auto* page_sizer = new wxBoxSizer(wxVERTICAL);
    page_sizer->AddStretchSpacer(1);
    page_sizer->Add(card, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 40);
    page_sizer->AddStretchSpacer(1);
    SetSizer(page_sizer);
    // The drill's controls stay hidden until start shows them; sizers give hidden items no room,
    // so the list does not sit above a gap.
    target_box->Hide();
    txt->Hide();
    score_box->Hide();
    layout();

    // On GTK a focused list turns Enter into a double click and never shows it to the hook.
    language_list->Bind(wxEVT_LISTBOX_DCLICK,
                        [this](wxCommandEvent&) { start(language_list->GetSelection()); });
    language_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        player().stop_waiting();
        player().play_item("languages", event.GetSelection());
    });
    // Answers are taken on every text change, so the learner does not press Enter.
    txt->Bind(wxEVT_TEXT, &HardLettersDrillPage::onAnswer, this);
    language_list->SetFocus();

    player().stop_waiting();
    player().play(texts_.intro_clip);
    // Selecting row 0 in code sends no wxEVT_LISTBOX, so its clip has to be asked for here.
    player().play_item("languages", 0, true);
}

// Keys not handled here are skipped so that they reach the focused control; without that, typing
// and the arrows would stop working. Once the drill runs, Enter is passed on too, as there is no
// language left to choose.
void HardLettersDrillPage::onHook(wxKeyEvent& event) {
    if (leaving_) return;
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        back();
    } else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !started()) {
        start(language_list->GetSelection());
    } else if (key == WXK_F2 && started()) {
        player().stop_waiting();
        // F2 voices the current question again without touching the display or letter_.
        exercise::voice(drill_->ask(false), clips_.get());
    } else if (key == WXK_TAB && started()) {
        // swallowed: the focus stays in the field
    } else {
        event.Skip();
    }
}

void HardLettersDrillPage::start(int language) {
    // A second start would replace the running drill and lose its answers. A negative value is
    // what the list returns when no row is selected.
    if (started() || leaving_ || language < 0) return;
    // The exercise gets a pointer to generator_, which is declared before drill_ and therefore
    // destroyed after it. Keep that order.
    exercise::Setup setup{.language = language, .random = &generator_, .clips = clips_};
    try {
        for (auto& answer :
             host().services().session.select_letter_answers(letter_practice::RECENT_ROUNDS))
            if (answer.language == language) setup.history.push_back(std::move(answer));
    } catch (const database::StoreError&) {
        // Without the past the drill still runs: every letter counts as never tried.
    }
    drill_.emplace(kind_, std::move(setup));
    if (!drill_->has_item()) {
        // Reset before going back, so that started() is false again and leave finds no drill to
        // save or sum up.
        drill_.reset();
        speech().speak(texts_.empty_message);
        back();
        return;
    }
    tell_keyboard_state(host().services(), language);
    language_list->Hide();
    // The constructor hid the boxes around these labels, so it is the parents that must be shown.
    target_display->GetParent()->Show();
    txt->Show();
    score_label->GetParent()->Show();
    show_score();
    Layout();
    txt->SetFocus();
    player().stop_waiting();
    player().play("tutorials\\challenges\\start.wav");
    show_letter(drill_->ask(true));
}

void HardLettersDrillPage::show_letter(const std::vector<exercise::Cue>& cues) {
    // The prompt is read after ask or submit has moved the drill on, so callers must do that
    // first. The label, letter_ and the description are then set from the same letter.
    letter_ = drill_->prompt();
    target_display->SetLabel(to_wx(letter_));
    item_description->voice(cues, letter_, clips_.get());
}

void HardLettersDrillPage::onAnswer(wxCommandEvent&) {
    const std::string typed = to_utf8(txt->GetValue());
    if (typed.empty() || leaving_ || !started()) return;
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so clearing the field does not call this
    // handler again.
    txt->ChangeValue(wxString());
    const exercise::Outcome outcome = drill_->submit(typed);
    // A right or wrong verdict redraws the letter and the score; for others the cues are voiced
    // and both stay as they are.
    if (outcome.verdict == exercise::Verdict::right || outcome.verdict == exercise::Verdict::wrong)
        show_letter(outcome.cues);
    else
        exercise::voice(outcome.cues, clips_.get());
    if (outcome.verdict == exercise::Verdict::right || outcome.verdict == exercise::Verdict::wrong)
        show_score();
}

// Needs a running drill. After five answers with four right, the label shows 5, then 4.
void HardLettersDrillPage::show_score() {
    const exercise::Counts& counts = drill_->counts();
    score_label->SetLabel(to_wx("الإجابات: " + std::to_string(counts.answers) +
                                " | الصحيحة: " + std::to_string(counts.right)));
}

bool HardLettersDrillPage::leave() {
    if (leaving_) return false;
    // Set before anything else, so a second call returns false and the answers are not saved
    // twice, even if events arrive while an error is being shown.
    leaving_ = true;
    player().stop_waiting();
    player().stop_all();
    if (drill_) {
        try {
            drill_->answers().save(host().services().session);
        } catch (const database::StoreError& error) {
            // A failed save is reported but does not keep the learner on the page: the summary is
            // still spoken and the method returns true.
            host().services().presenters.show_error(GetParent(), to_wx(error.what()));
        }
        const exercise::Counts& counts = drill_->counts();
        speech().speak(letter_practice::drill_summary(counts.answers, counts.right));
    }
    return true;
}

void HardLettersDrillPage::play_return_clip() { player().play("sounds\\challenges.wav"); }

}  // namespace zerbavo::gui

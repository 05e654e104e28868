#include "gui/hard_letters_drill.h"

#include <wx/sizer.h>

#include "core/clip_texts.h"
#include "core/database/vocabulary.h"
#include "core/round.h"
#include "core/screen_reader.h"
#include "core/sound.h"
#include "gui/challenge_page.h"
#include "gui/text.h"

namespace zerbavo::gui {

namespace {

constexpr const char* TITLE = "تدريب الحروف الصعبة";
constexpr const char* HINT =
    "اختر اللغة بالأسهم ثم Enter. أثناء التدريب: F2 لإعادة الحرف، وEscape للخروج.";
constexpr const char* INTRO_CLIP = "tutorials\\challenges\\drill.wav";
constexpr const char* EMPTY_MESSAGE = "لا توجد عناصر متاحة لهذا التحدي.";

wxStaticText* label(wxWindow* parent, const wxString& text, int points, const wxColour& colour) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTER | wxST_NO_AUTORESIZE);
    label->SetFont(look_font(points, wxFONTWEIGHT_BOLD));
    label->SetForegroundColour(colour);
    return label;
}

std::string letter_of(const std::string& file_name) {
    return file_name.substr(0, file_name.size() - 4);  // the ".wav" every pool entry ends in
}

}  // namespace

HardLettersDrillPage::HardLettersDrillPage(wxWindow* parent, std::optional<std::uint32_t> seed)
    : BasePanel(parent), generator_(seed ? *seed : std::random_device{}()) {
    has_back = true;
    SetBackgroundColour(CHALLENGE_BACKGROUND);
    const int width = get_challenge_content_width();

    auto* card = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    card->SetBackgroundColour(CHALLENGE_CARD);
    auto* title = label(card, to_wx(TITLE), 34, CHALLENGE_TEXT);
    auto* hint = label(card, to_wx(HINT), 18, CHALLENGE_MUTED_TEXT);

    language_list = create_menu_listbox(card);
    for (const auto& choice : database::LANGUAGE_LABELS)
        language_list->Append(to_wx(choice.second));
    language_list->SetSelection(0);
    language_list->SetMinSize(wxSize(width, 130));
    set_accessible(language_list, to_wx(TITLE), to_wx(HINT));

    auto [target_box, target] = make_target_box(card, to_wx("الحرف"), wxString(), 64, width);
    target_display = target;
    txt = new wxTextCtrl(card, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                         wxTE_PROCESS_TAB | wxTE_CENTER);
    txt->SetFont(look_font(30, wxFONTWEIGHT_BOLD));
    txt->SetBackgroundColour(CHALLENGE_INPUT_BACKGROUND);
    txt->SetMinSize(wxSize(width, 84));
    set_accessible(txt, to_wx("منطقة الكتابة"), to_wx(TITLE));
    // The instructions are a clip; their words are the page's text for the reader.
    const std::string instructions = clip_texts::text_of(INTRO_CLIP);
    set_accessible(this, wxString(), to_wx(instructions.empty() ? HINT : instructions));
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
    target_box->Hide();
    txt->Hide();
    score_box->Hide();
    layout();

    // On GTK a focused list turns Enter into a double click and never shows it to the hook.
    language_list->Bind(wxEVT_LISTBOX_DCLICK,
                        [this](wxCommandEvent&) { start(language_list->GetSelection()); });
    language_list->Bind(wxEVT_LISTBOX, [](wxCommandEvent& event) {
        sound::stop_waiting();
        sound::play_item("languages", event.GetSelection());
    });
    txt->Bind(wxEVT_TEXT, &HardLettersDrillPage::onAnswer, this);
    language_list->SetFocus();

    sound::stop_waiting();
    sound::play(INTRO_CLIP);
    sound::play_item("languages", 0, true);
}

void HardLettersDrillPage::onHook(wxKeyEvent& event) {
    if (leaving_) return;
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        back();
    } else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !started()) {
        start(language_list->GetSelection());
    } else if (key == WXK_F2 && started()) {
        sound::stop_waiting();
        challenge_->play();
    } else if (key == WXK_TAB && started()) {
        // swallowed: the focus stays in the field
    } else {
        event.Skip();
    }
}

void HardLettersDrillPage::start(int language) {
    if (started() || leaving_ || language < 0) return;
    challenge_.emplace(1, language, generator_);
    log_.emplace(letter_practice::DRILL_SOURCE, language);
    for (const auto& file : challenge_->letters) pool_.push_back(letter_of(file));
    if (pool_.empty()) {
        challenge_.reset();
        log_.reset();
        screen_reader::speak(EMPTY_MESSAGE);
        back();
        return;
    }
    try {
        for (auto& answer :
             database::session().select_letter_answers(letter_practice::RECENT_ROUNDS))
            if (answer.language == language) history_.push_back(std::move(answer));
    } catch (const database::StoreError&) {
        // Without the past the drill still runs: every letter counts as never tried.
    }
    language_list->Hide();
    target_display->GetParent()->Show();
    txt->Show();
    score_label->GetParent()->Show();
    show_score();
    Layout();
    txt->SetFocus();
    sound::stop_waiting();
    sound::play("tutorials\\challenges\\start.wav");
    ask_next();
}

void HardLettersDrillPage::ask_next() {
    // What was answered in this drill counts first: it is the newest of all.
    std::vector<database::LetterAnswer> recent(log_->answers().rbegin(), log_->answers().rend());
    recent.insert(recent.end(), history_.begin(), history_.end());
    letter_ = letter_practice::next_letter(pool_, recent, letter_, generator_);
    challenge_->character = letter_ + ".wav";
    target_display->SetLabel(to_wx(letter_));
    set_accessible(txt, to_wx("منطقة الكتابة"), to_wx(letter_));
    challenge_->play(true);
}

void HardLettersDrillPage::onAnswer(wxCommandEvent&) {
    const std::string typed = to_utf8(txt->GetValue());
    if (typed.empty() || leaving_ || !started()) return;
    txt->ChangeValue(wxString());
    // As in a round, only a letter of the pool is an answer; one of the other language asks
    // for the other keyboard layout.
    if (!challenge_->is_available(typed)) {
        if (challenge_->is_other_language_letter(typed))
            sound::play("tutorials\\challenges\\switch.wav");
        return;
    }
    const bool right = round::matches(letter_, typed, round::Comparison::exact);
    log_->record(letter_, typed, right);
    ++answers_;
    if (right) {
        ++right_;
        challenge_->correct();
        ask_next();
    } else {
        challenge_->incorrect();
        challenge_->play(true);
    }
    show_score();
}

void HardLettersDrillPage::show_score() {
    score_label->SetLabel(
        to_wx("الإجابات: " + std::to_string(answers_) + " | الصحيحة: " + std::to_string(right_)));
}

void HardLettersDrillPage::back() {
    if (leaving_) return;
    leaving_ = true;
    sound::stop_waiting();
    sound::stop_all();
    if (log_) {
        try {
            log_->save(database::session());
        } catch (const database::StoreError& error) {
            show_error(GetParent(), to_wx(error.what()));
        }
    }
    if (started()) screen_reader::speak(letter_practice::drill_summary(answers_, right_));
    Hide();
    if (top) {
        top->Show();
        top->SetFocus();
    }
    GetParent()->Layout();
    dispose();
    sound::play("sounds\\challenges.wav");
}

}  // namespace zerbavo::gui

/*
 * Runs one timed challenge round as a page: it builds the controls, passes answers and clock ticks
 * to the `round` object, and shows and voices what comes back. The round keeps the phase, the item
 * and the counts, while the page keeps the widgets, two timers and the `leaving` flag. Control
 * goes from the start button or Enter to start(), then after an optional delay to the first item
 * and a one-second timer, whose last tick leads to finish_challenge(). There the record is
 * decided, the result stored and the summary shown, before a replay or the way back. The page
 * variants differ in their constants, and one of them in an extra key.
 */
#include "gui/challenge_page.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <utility>

#include <wx/sizer.h>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/paths.h"
#include "core/round.h"
#include "core/round_summary.h"
#include "core/vocabulary.h"
#include "core/voicing.h"
#include "gui/dialogs.h"
#include "gui/keyboard_check.h"
#include "gui/services.h"
#include "gui/text.h"

namespace zerbavo::gui {

namespace {

// A std::string rather than the bare constant, so that both sides of the conditional in
// ask_student_name_for_new_record() have the same type.
const std::string UNNAMED{database::UNNAMED_STUDENT};
constexpr const char* CLOCK_CLIP = "tutorials\\challenges\\clock.wav";

const wxFont& bold_font(int points) { return look_font(points, wxFONTWEIGHT_BOLD); }

// The parent window owns the new control and deletes it, so callers may keep or drop the plain
// pointer.
wxStaticText* label(wxWindow* parent, const wxString& text, int points, const wxColour& colour,
                    long style = wxALIGN_CENTER) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style);
    label->SetFont(bold_font(points));
    label->SetForegroundColour(colour);
    return label;
}

// F4 reads this line aloud from the label, so a change of wording here also changes what is heard.
wxString remaining_text(int seconds) {
    return to_wx("المتبقي: " + std::to_string(seconds) + " ثواني");
}

wxString correct_text(int count) { return to_wx("الإجابات الصحيحة: " + std::to_string(count)); }

}  // namespace

// Turns a row of the exercise table into the page's constants. The row must have an arena, as the
// pointer is followed without a test. The text fields are views that own nothing, so the row's
// texts must outlive every page built from them.
ChallengeConstants ChallengeConstants::of(const exercise::Kind& kind) {
    const exercise::Arena& arena = *kind.arena;
    ChallengeConstants constants{
        .kind = kind.name,
        .challenge_title = arena.title,
        .record_name = arena.record_name,
        .item_label = arena.item_label,
        .prompt_title = arena.prompt_title,
        .challenge_type = arena.intro,
        .target_font_size = arena.target_font_size,
        .empty_message = arena.empty_message,
        .start_delay_ms = arena.start_delay_ms,
        .hide_input_on_finish = arena.hide_input_on_finish,
    };
    // Event and style change together: a text field sends wxEVT_TEXT_ENTER only when it has
    // wxTE_PROCESS_ENTER. Otherwise the defaults stay, and an answer is judged at each change of
    // the text.
    if (arena.judged_on_enter) {
        constants.answer_event = &wxEVT_TEXT_ENTER;
        constants.text_style = wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxTE_CENTER;
    }
    return constants;
}

namespace {

// The titles and the record name are copied out of their views into strings that the settings own.
round::Settings round_settings(const ChallengeConstants& constants, int level, int language,
                               const std::string& student_name, bool student_name_specified) {
    return round::Settings{
        .kind = constants.kind,
        .challenge_title = std::string(constants.challenge_title),
        .record_name = std::string(constants.record_name),
        .item_label = std::string(constants.item_label),
        .level = level,
        .language = language,
        .student_name = student_name,
        .student_name_specified = student_name_specified,
    };
}

}  // namespace

// The lower bound is applied first, then the cap. A display 1024 wide gives 1024 - 192 = 832; one
// 800 wide gives 608, raised to 680; from 1152 upwards the result stays at 960.
int get_challenge_content_width(int display_width) {
    return std::min(CHALLENGE_CONTENT_WIDTH, std::max(680, display_width - 192));
}

int get_challenge_content_width() {
    return get_challenge_content_width(wxGetDisplaySize().GetWidth());
}

// Returns the box for the caller's sizer and the value label for later changes of text. Both
// belong to the window tree, not to the caller.
std::pair<wxPanel*, wxStaticText*> make_target_box(wxWindow* parent, const wxString& title,
                                                   const wxString& initial_value, int font_size,
                                                   int width) {
    auto* box = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    box->SetBackgroundColour(CHALLENGE_TARGET_BACKGROUND);
    box->SetMinSize(wxSize(width, 230));
    auto* caption = label(box, title, 22, CHALLENGE_MUTED_TEXT);
    // Its text changes; the box, not the text, decides its size (GTK would shrink it to the
    // text and lose the centring).
    auto* value =
        label(box, initial_value, font_size, CHALLENGE_TEXT, wxALIGN_CENTER | wxST_NO_AUTORESIZE);
    // The width is left to the sizer, while 118 pixels of height are reserved, so the row does not
    // collapse while the text is empty, as it is before the first item.
    value->SetMinSize(wxSize(-1, 118));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(caption, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 24);
    sizer->Add(value, 0, wxEXPAND | wxALL, 22);
    box->SetSizer(sizer);
    return {box, value};
}

std::pair<wxPanel*, wxStaticText*> make_status_box(wxWindow* parent, const wxString& text,
                                                   const wxColour& background_colour) {
    auto* box = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    box->SetBackgroundColour(background_colour);
    auto* text_label =
        label(box, text, 24, CHALLENGE_STATUS_TEXT, wxALIGN_CENTER | wxST_NO_AUTORESIZE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Equal stretch above and below keeps the label in the vertical middle, whatever height the
    // row gives the box.
    sizer->AddStretchSpacer(1);
    sizer->Add(text_label, 0, wxEXPAND | wxLEFT | wxRIGHT, 16);
    sizer->AddStretchSpacer(1);
    box->SetSizer(sizer);
    return {box, text_label};
}

wxButton* make_challenge_button(wxWindow* parent, const wxString& label_text) {
    auto* button = new wxButton(parent, wxID_ANY, label_text);
    button->SetFont(bold_font(26));
    button->SetForegroundColour(CHALLENGE_TEXT);
    button->SetBackgroundColour(wxColour(204, 251, 241));
    button->SetMinSize(wxSize(280, 72));
    return button;
}

// Without an earlier record both optionals stay empty, which tells the dialog there is no holder
// to name. An earlier record that lacks a count is passed as 0.
std::string ask_student_name_for_new_record(
    wxWindow* parent, std::string& last_name, const std::string& challenge_name, int new_record,
    const std::optional<database::Acheivment>& previous_record, const std::string& initial_name) {
    std::optional<std::string> previous_holder;
    std::optional<std::int64_t> previous_value;
    if (previous_record) {
        previous_holder = previous_record->student_name;
        previous_value = previous_record->correct.value_or(0);
    }
    StudentNameDialog dialog(parent, last_name, challenge_name, new_record, previous_holder,
                             previous_value, initial_name);
    if (dialog.ShowModal() == wxID_OK) return dialog.student_name;
    return initial_name.empty() ? UNNAMED : initial_name;
}

// In the initialisers and the body, `constants`, `level` and `language` mean the parameters, not
// the members of the same names. Without a challenge number, `type` falls back to the intro number
// in the constants.
BaseChallengePage::BaseChallengePage(PageHost& host, const ChallengeConstants& constants,
                                     std::optional<int> challenge, int level, int language,
                                     const std::string& student_name, bool student_name_specified)
    : BasePanel(host),
      constants(constants),
      language(language),
      level(level),
      type(challenge.value_or(constants.challenge_type)),
      round(round_settings(constants, level, language, student_name, student_name_specified),
            challenge::Generator{host.services().random.seed()}, clips()),
      content_width(get_challenge_content_width()),
      clips_(clips()) {
    has_back = true;

    SetBackgroundColour(CHALLENGE_BACKGROUND);
    // Must come before the lines below, which use the title, the field and the button that it
    // creates.
    build_interface();
    // A label cannot hold the keyboard focus under GTK, and the keys must reach the page: the
    // title takes it where it can, the input field otherwise.
    (title_text->AcceptsFocus() ? static_cast<wxWindow*>(title_text) : txt)->SetFocus();

    // The event is the one the variant chose, either a text change or Enter. The destructor has to
    // unbind with the same event.
    txt->Bind(*constants.answer_event, &BaseChallengePage::onAnswer, this);
    txt->Bind(wxEVT_CHAR_HOOK, &BaseChallengePage::onInputKeyDown, this);
    start_button->Bind(wxEVT_BUTTON, &BaseChallengePage::onStartButton, this);

    // A clip still waiting is dropped first, so that it cannot come in after the intro. The
    // intro's file name is the type: 3 plays tutorials\challenges\3.wav.
    player().stop_waiting();
    player().play("tutorials\\challenges\\" + std::to_string(type) + ".wav");

    // Both timers send their events to the page, and the id alone tells them apart. SetOwner
    // assigns that id, so it has to run before GetId is passed to Bind; otherwise a tick could not
    // be matched to its handler.
    timer.SetOwner(this);
    Bind(wxEVT_TIMER, &BaseChallengePage::onTimer, this, timer.GetId());
    first_item_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &BaseChallengePage::onFirstItem, this, first_item_timer.GetId());
}

// The field is held through `answer_field`, which is destroyed after this body, so `txt` can still
// be used here. Unbinding now keeps a late event of the field from calling into a page that is
// already partly destroyed.
BaseChallengePage::~BaseChallengePage() {
    txt->Unbind(*constants.answer_event, &BaseChallengePage::onAnswer, this);
    txt->Unbind(wxEVT_CHAR_HOOK, &BaseChallengePage::onInputKeyDown, this);
}

// Creates the controls and sets the member pointers to them; the constructor calls it once. The
// page centres a card, and the card stacks title, details, item, input, button and status row in
// one column.
void BaseChallengePage::build_interface() {
    auto* card = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME);
    card->SetBackgroundColour(CHALLENGE_CARD);
    // The extra 96 is the card's left and right margin of 48 each, so the rows inside get the full
    // content width: 960 of content makes a card of 1056.
    card->SetMinSize(wxSize(content_width + 96, -1));

    title_text = label(card, to_wx(constants.challenge_title), 34, CHALLENGE_TEXT);
    const std::string info = database::level_label(level) + " | " +
                             database::language_label(language) + " | " +
                             database::duration_label(level);
    auto* info_line = label(card, to_wx(info), 20, CHALLENGE_MUTED_TEXT);
    // The heading a reader would otherwise meet only by reviewing the screen.
    set_accessible(this, wxString(), to_wx(info));

    std::tie(prompt_panel, target_display) = make_target_box(
        card, to_wx(constants.prompt_title), wxString(), constants.target_font_size, content_width);

    input_label = label(card, to_wx("منطقة الكتابة"), 22, CHALLENGE_MUTED_TEXT, align_line_start());
    // `txt` is a borrowed pointer to the leased control, good for as long as `answer_field` holds
    // the lease. The style comes from the constants, so a variant judged on Enter gets its Enter
    // events.
    answer_field.emplace(card, constants.text_style);
    txt = answer_field->get();
    txt->SetFont(bold_font(30));
    txt->SetForegroundColour(wxColour(0, 0, 0));
    txt->SetBackgroundColour(CHALLENGE_INPUT_BACKGROUND);
    txt->SetMinSize(wxSize(content_width, 84));

    // The field holds the focus all round: it carries the caption and the page's title.
    set_accessible(txt, input_label->GetLabelText(), to_wx(constants.challenge_title));
    item_description.emplace(txt, to_wx(constants.challenge_title));
    start_button = make_challenge_button(card, to_wx("ابدأ التحدي"));

    auto* status_row = new wxPanel(card);
    status_row->SetBackgroundColour(CHALLENGE_CARD);
    status_row->SetMinSize(wxSize(content_width, 92));
    // Before the start the box shows the round's full time; start() writes it again and the ticks
    // count it down.
    auto [time_box, time_label] = make_status_box(status_row, remaining_text(round.total()));
    remaining_time = time_label;
    auto [answers_box, answers_label] =
        make_status_box(status_row, correct_text(0), CHALLENGE_SUCCESS_BACKGROUND);
    correct_answers = answers_label;
    auto* status_sizer = new wxBoxSizer(wxHORIZONTAL);
    status_sizer->Add(answers_box, 1, wxEXPAND | wxRIGHT, 10);
    status_sizer->Add(time_box, 1, wxEXPAND | wxLEFT, 10);
    status_row->SetSizer(status_sizer);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(title_text, 0, wxEXPAND | wxBOTTOM, 8);
    // The sizer items are kept because the deferred step at the end narrows their borders on a
    // short display.
    wxSizerItem* info_item = content->Add(info_line, 0, wxEXPAND | wxBOTTOM, 28);
    wxSizerItem* prompt_item = content->Add(prompt_panel, 0, wxEXPAND | wxBOTTOM, 24);
    content->Add(input_label, 0, align_line_start() | wxBOTTOM, 12);
    wxSizerItem* input_item = content->Add(txt, 0, wxEXPAND | wxBOTTOM, 18);
    wxSizerItem* button_item = content->Add(start_button, 0, wxALIGN_CENTER | wxBOTTOM, 22);
    content->Add(status_row, 0, wxEXPAND);
    auto* card_sizer = new wxBoxSizer(wxVERTICAL);
    wxSizerItem* card_top = card_sizer->AddSpacer(48);
    card_sizer->Add(content, 0, wxEXPAND | wxLEFT | wxRIGHT, 48);
    wxSizerItem* card_bottom = card_sizer->AddSpacer(48);
    card->SetSizer(card_sizer);

    auto* page_sizer = new wxBoxSizer(wxVERTICAL);
    page_sizer->AddStretchSpacer(1);
    page_sizer->Add(card, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 40);
    page_sizer->AddStretchSpacer(1);

    SetSizerAndFit(page_sizer);
    layout();

    // On a display too short for the card (768 pixels high is one), the blank space between
    // the rows gives way first, so that the status boxes stay in sight; sizes and fonts stay.
    // The fonts' real heights are known once the toolkit has shown the controls.
    CallAfter([=, this] {
        // The step runs after this method has returned, so the item pointers are captured by copy.
        // When the card already fits, nothing changes.
        if (card->GetSizer()->CalcMin().GetHeight() <= GetClientSize().GetHeight()) return;
        // The four borders shrink from 28, 24, 18 and 22 to 14, 12, 10 and 12, which saves 44
        // pixels. The spacers at top and bottom go from 48 to 16 and save 64 more, 108 in all.
        for (auto [item, border] :
             {std::pair{info_item, 14}, {prompt_item, 12}, {input_item, 10}, {button_item, 12}})
            item->SetBorder(border);
        for (wxSizerItem* spacer : {card_top, card_bottom}) spacer->AssignSpacer(0, 16);
        card->Layout();
        Layout();
    });
}

// The order of the branches matters, as several keys mean different things by phase or modifier. A
// key that no branch takes is skipped on, so that typing still reaches the field. Once the page is
// leaving, keys are swallowed.
void BaseChallengePage::onHook(wxKeyEvent& event) {
    if (leaving) return;
    const int key = event.GetKeyCode();
    if (key == WXK_F4 && event.AltDown()) {
        // Tested before plain F4, so that Alt+F4 keeps its usual meaning for the window instead of
        // reading out the time.
        event.Skip();
    } else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
               round.phase() == round::Phase::ready) {
        // Enter starts the round only in the ready phase. While the round runs, Enter falls to the
        // last branch and is passed on, which the variants judged on Enter depend on.
        begin_challenge();
    } else if (key == WXK_TAB) {
        // swallowed: the focus stays where it is
    } else if (key == WXK_F2 && running() && round.has_item()) {
        play_item();
    } else if (key == WXK_F3 && running()) {
        // F3 and F4 speak the labels themselves, so what is heard agrees with what is on the
        // screen.
        speech().speak(to_utf8(correct_answers->GetLabel()));
    } else if (key == WXK_F4 && running()) {
        speech().speak(to_utf8(remaining_time->GetLabel()));
    } else if (key == WXK_ESCAPE) {
        back();
    } else {
        event.Skip();
    }
}

// Tab ends here, so the focus stays in the field. Other keys must be skipped, because a key hook
// that is not skipped yields no typed character.
void BaseChallengePage::onInputKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB) event.Skip();
}

void BaseChallengePage::onStartButton(wxCommandEvent&) { begin_challenge(); }

// The button and the Enter key both come here. The phase test turns a second request into nothing
// once the round has started.
void BaseChallengePage::begin_challenge() {
    if (round.phase() != round::Phase::ready || leaving) return;
    start_button->Hide();
    refresh_layout();
    start();
}

// A false result from the round's start means it cannot run: the variant's empty message is spoken
// and the page goes back, with neither timer started.
void BaseChallengePage::start() {
    player().play("tutorials\\challenges\\start.wav");
    if (!round.start()) {
        speech().speak(constants.empty_message);
        back();
        return;
    }
    tell_keyboard_state(host().services(), round.settings().language);
    remaining_time->SetLabel(remaining_text(round.total()));
    correct_answers->SetLabel(correct_text(0));
    // During the delay the round is already running but gets no ticks, because the one-second
    // timer starts in begin_first_round(). The wait therefore does not shorten the time on
    // display.
    if (constants.start_delay_ms != 0)
        first_item_timer.StartOnce(constants.start_delay_ms);
    else
        begin_first_round();
}

void BaseChallengePage::onFirstItem(wxTimerEvent&) {
    // leave() stops this timer; the test covers an event that was already on its way by then.
    if (!leaving) begin_first_round();
}

// The item is asked and shown before the timer starts, so the first tick comes a full second
// later. The focus moves to the field here, as the title may have held it until now.
void BaseChallengePage::begin_first_round() {
    play_current_prompt();
    refresh_layout();
    txt->SetFocus();
    timer.Start(1000, wxTIMER_CONTINUOUS);
}

// The text is read before the field is cleared, and the answer is judged after that, so the next
// one starts from an empty field. In a variant judged at each change, a single typed character is
// already a whole answer.
void BaseChallengePage::onAnswer(wxCommandEvent&) {
    if (leaving) return;
    const std::string response = to_utf8(txt->GetValue());
    // ChangeValue, not SetValue: clearing must not raise another change event, which on GTK
    // would come back here for ever.
    txt->ChangeValue(wxString());
    show(round.submit(response));
}

// Unless the verdict is right, only the cues are voiced: the item on display and the count stay as
// they were. A right answer brings the prompt to show next in the outcome itself, and the count is
// taken from there too, not tallied by the page.
void BaseChallengePage::show(const exercise::Outcome& outcome) {
    if (outcome.verdict != round::Verdict::right) {
        exercise::voice(outcome.cues, clips_.get());
        return;
    }
    // Voiced through the description object, which also receives the prompt, so the field's
    // description follows the item.
    item_description->voice(outcome.cues, outcome.prompt, clips_.get());
    show_prompt(outcome.prompt);
    correct_answers->SetLabel(correct_text(outcome.counts.first_try));
}

void BaseChallengePage::play_current_prompt() {
    item_description->voice(round.ask(true), current_answer(), clips_.get());
    show_prompt(current_answer());
}

// Repeats the sound alone: the item is unchanged, so the display and the field's description need
// no update.
void BaseChallengePage::play_item() { exercise::voice(round.ask(false), clips_.get()); }

void BaseChallengePage::update_time() {
    remaining_time->SetLabel(remaining_text(round.remaining()));
}

void BaseChallengePage::show_prompt(const std::string& prompt) {
    // As text: a word may hold '&', which a label would take for a mnemonic.
    target_display->SetLabelText(to_wx(prompt));
    // New text replaces the line breaks of the last wrap, so it has to be wrapped and laid out
    // again.
    refresh_layout();
}

// The value label has 22 pixels of margin on each side, 44 together, so wrapping at the content
// width less 48 keeps the lines inside the box: 960 gives 912.
void BaseChallengePage::refresh_layout() {
    target_display->Wrap(content_width - 48);
    // The card and the boxes in it have sizers of their own; lay them out from the inside.
    prompt_panel->Layout();
    prompt_panel->GetParent()->Layout();
    Layout();
}

// A tick counts only while the round runs and the page stays. The label is updated before the end
// is handled, so the last value is on screen when the dialogs open.
void BaseChallengePage::onTimer(wxTimerEvent&) {
    if (leaving || !running()) return;
    const round::Tick tick = round.tick();
    update_time();
    if (tick.clock) {
        // The ticking sound loops by itself, so it is started only when no music plays; later
        // ticks then leave it alone. If the clip's file is absent, the round goes on without it.
        const std::filesystem::path clock = paths::resource_path(CLOCK_CLIP);
        if (std::filesystem::exists(clock) && !player().music_busy()) player().loop_music(clock);
    }
    // Comes last because it opens dialogs and may replace the page, so nothing of the page is used
    // after it.
    if (tick.finished) finish_challenge();
}

// Every clip stops and a queued item is dropped first: halting the channel would otherwise let
// its waiter start the item for the moment until the next clip.
void BaseChallengePage::silence() {
    player().stop_music();
    player().stop_waiting();
    player().stop_sounds();
}

void BaseChallengePage::finish_challenge() {
    silence();
    // Stopped before any dialog opens: a modal dialog keeps handling events, and ticks would go on
    // arriving behind it.
    timer.Stop();

    database::Session& session = host().services().session;
    // Decided before store_round() runs, so the result is compared with earlier records and not
    // with itself.
    const round::RecordDecision& record = round.decide_record(session);
    if (record.is_new_record()) {
        player().play("tutorials\\challenges\\new score.wav");
        // A name given beforehand is kept without asking. The dialog has to come before
        // round.result() below, so that the stored result and the summary carry the name entered.
        if (!round.student_name_specified()) {
            const std::string challenge_name =
                std::string(constants.challenge_title) + " - " + database::language_label(language);
            round.name_student(ask_student_name_for_new_record(
                GetParent(), host().services().last_name, challenge_name, round.correct(),
                record.previous_record, round.student_name()));
        }
    } else {
        player().play("tutorials\\challenges\\end.wav");
    }
    if (constants.hide_input_on_finish) txt->Hide();

    const round::RoundResult result = round.result();
    const std::string text = round_summary::describe(result);
    // The user learns what could not be read or stored before the summary opens.
    if (record.error) host().services().presenters.show_error(GetParent(), to_wx(*record.error));
    // A failed save has stored nothing: the round is kept here until it is stored or the user
    // gives it up, so a file held for a moment by another program loses nothing.
    while (const auto error = round::store_round(session, result)) {
        // Declining ends the loop with the round unstored; the summary still opens, since it is
        // made from the result in memory.
        if (!host().services().presenters.ask_to_retry(GetParent(), to_wx(*error))) break;
    }
    // The letters answered went with the round: stored in its transaction, or given up with it.
    round.letter_answers().discard();

    // The choice is copied out of the dialog, whose block ends before restart() or back() takes
    // the page down.
    bool replay = false;
    {
        SummaryDialog dialog(GetParent(), to_wx(text), to_wx("إعادة التحدي"),
                             [this](SummaryDialog& shown) { onReplayRequested(shown); });
        dialog.describe_summary(to_wx(round_summary::score_line(result)));
        dialog.ShowModal();
        replay = dialog.replay_requested;
    }
    if (replay)
        restart();
    else
        back();
}

// Records the wish and closes the dialog, no more. finish_challenge() restarts after ShowModal has
// returned, so the page is not replaced while its own dialog is still running.
void BaseChallengePage::onReplayRequested(SummaryDialog& dialog) {
    dialog.replay_requested = true;
    dialog.EndModal(wxID_OK);
}

// Works once: a second call returns false, so the answers are not saved again. The flag is set
// first, so that keys, ticks and answers arriving during the later steps, the error box included,
// are ignored.
bool BaseChallengePage::leave() {
    if (leaving) return false;
    leaving = true;
    silence();
    timer.Stop();
    first_item_timer.Stop();
    // A round left early is never saved, but what the learner answered still counts.
    if (auto error = keep_letter_answers())
        host().services().presenters.show_error(GetParent(), to_wx(*error));
    return true;
}

// A store failure becomes a message for leave() to show and does not escape as an exception. After
// a finished round the answers have already been discarded, so they are not stored twice.
std::optional<std::string> BaseChallengePage::keep_letter_answers() {
    try {
        round.letter_answers().save(host().services().session);
    } catch (const database::StoreError& error) {
        // Tried once: leaving the page does not try again.
        round.letter_answers().discard();
        return error.what();
    }
    return std::nullopt;
}

void BaseChallengePage::play_return_clip() { player().play("sounds\\challenges.wav"); }

// leave() comes first, to silence the old page and stop its timers; if the page is already going,
// no second one is made. The old page must still exist while create_replacement() reads its
// settings.
void BaseChallengePage::restart() {
    if (!leave()) return;
    Hide();
    BaseChallengePage* page = create_replacement();
    host().replace(*this, *page);
    // Uses the local pointer to the new page, as the old one has been handed over for replacement
    // by now.
    page->SetFocus();
}

// CONSTANTS here is this class's own, built from the letters row; it hides the base's default of
// the same name.
ChallengePage::ChallengePage(PageHost& host, std::optional<int> challenge, int level, int language,
                             const std::string& student_name, bool student_name_specified)
    : BaseChallengePage(host, CONSTANTS, challenge, level, language, student_name,
                        student_name_specified) {}

// `type` is passed on, so the new page plays the same intro. The name comes from the round,
// because finish_challenge() may have set it there.
BaseChallengePage* ChallengePage::create_replacement() {
    return new ChallengePage(host(), type, level, language, round.student_name(),
                             round.student_name_specified());
}

WordsChallengePage::WordsChallengePage(PageHost& host, std::optional<int> challenge, int level,
                                       int language, const std::string& student_name,
                                       bool student_name_specified)
    : BaseChallengePage(host, CONSTANTS, challenge, level, language, student_name,
                        student_name_specified) {}

// F1 is taken before the base sees it, and only while an item is being asked; otherwise it goes
// the way of the other keys.
void WordsChallengePage::onHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1 && running() && round.has_item()) {
        spell();
        return;
    }
    BaseChallengePage::onHook(event);
}

// The word is walked as a wxString, so each step is a character and not a UTF-8 byte. An Arabic
// letter takes two bytes: a word of three letters holds six but is spoken in three calls.
void WordsChallengePage::spell() {
    for (const wxUniChar character : to_wx(current_answer()))
        speech().speak(to_utf8(wxString(character)));
}

BaseChallengePage* WordsChallengePage::create_replacement() {
    return new WordsChallengePage(host(), type, level, language, round.student_name(),
                                  round.student_name_specified());
}

// The base copies the constants, but `kind_` stays a reference for building replacements, so the
// row must outlive this page and the replays that follow it.
ArenaChallengePage::ArenaChallengePage(PageHost& host, const exercise::Kind& kind,
                                       std::optional<int> challenge, int level, int language,
                                       const std::string& student_name,
                                       bool student_name_specified)
    : BaseChallengePage(host, ChallengeConstants::of(kind), challenge, level, language,
                        student_name, student_name_specified),
      kind_(kind) {}

BaseChallengePage* ArenaChallengePage::create_replacement() {
    return new ArenaChallengePage(host(), kind_, type, level, language, round.student_name(),
                                  round.student_name_specified());
}

}  // namespace zerbavo::gui

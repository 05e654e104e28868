#pragma once
// The challenge round: one timed round of letters or words on a page of its own, its look, and
// the end of the round (record, gold point, summary, replay).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/challenge.h"
#include "core/database/database.h"
#include "core/round.h"
#include "gui/components.h"

namespace zerbavo::gui {

inline const wxColour CHALLENGE_BACKGROUND{243, 247, 250};
inline const wxColour CHALLENGE_CARD{255, 255, 255};
inline const wxColour CHALLENGE_TARGET_BACKGROUND{230, 246, 242};
inline const wxColour CHALLENGE_INPUT_BACKGROUND{255, 255, 255};
inline const wxColour CHALLENGE_INFO_BACKGROUND{21, 94, 117};
inline const wxColour CHALLENGE_SUCCESS_BACKGROUND{22, 101, 52};
inline const wxColour CHALLENGE_TEXT{15, 23, 42};
inline const wxColour CHALLENGE_MUTED_TEXT{31, 41, 55};
inline const wxColour CHALLENGE_STATUS_TEXT{255, 255, 255};

inline constexpr int CHALLENGE_CONTENT_WIDTH = 960;

// The width of the card's content: 960 where the display leaves room, never below 680.
int get_challenge_content_width(int display_width);
int get_challenge_content_width();

// The tinted box with a caption and the large item text.
std::pair<wxPanel*, wxStaticText*> make_target_box(wxWindow* parent, const wxString& title,
                                                   const wxString& initial_value, int font_size,
                                                   int width);
// A coloured box with one centred label.
std::pair<wxPanel*, wxStaticText*> make_status_box(
    wxWindow* parent, const wxString& text,
    const wxColour& background_colour = CHALLENGE_INFO_BACKGROUND);
wxButton* make_challenge_button(wxWindow* parent, const wxString& label);

// Asks who set the record when no name was given; the initial name (or "غير مسمى") when the
// dialog is skipped.
std::string ask_student_name_for_new_record(
    wxWindow* parent, std::string& last_name, const std::string& challenge_name, int new_record,
    const std::optional<database::Acheivment>& previous_record,
    const std::string& initial_name = {});

// What tells the round pages apart; a variant sets what differs from the base's values.
struct ChallengeConstants {
    std::string_view kind = "letters";  // the exercise kind
    std::string_view challenge_title;
    std::string_view record_name;   // the name the results are stored under
    std::string_view item_label;    // plural noun of the items
    std::string_view prompt_title;  // caption above the item
    int challenge_type = 0;
    int target_font_size = 64;
    // The event of the input field that has an answer judged.
    const wxEventTypeTag<wxCommandEvent>* answer_event = &wxEVT_TEXT;
    long text_style = wxTE_PROCESS_TAB | wxTE_CENTER;
    std::string_view empty_message = "لا توجد عناصر متاحة لهذا التحدي.";
    int start_delay_ms = 0;  // from the start to the first item
    bool hide_input_on_finish = false;

    // A challenge's page as its row in the table of exercise kinds describes it.
    static ChallengeConstants of(const exercise::Kind& kind);
};

class BaseChallengePage : public BasePanel {
public:
    static inline const ChallengeConstants CONSTANTS{};

    const ChallengeConstants constants;

    int language;
    int level;
    int type;  // names the intro clip
    // The round itself: phase, clock, item, attempts, record decision.
    round::Round round;
    int content_width;
    // Ticks once a second while the round runs; owned by the page and bound to onTimer.
    wxTimer timer;

    wxStaticText* title_text = nullptr;
    wxPanel* prompt_panel = nullptr;
    wxStaticText* target_display = nullptr;
    wxStaticText* input_label = nullptr;
    wxTextCtrl* txt = nullptr;
    wxButton* start_button = nullptr;
    wxStaticText* remaining_time = nullptr;
    wxStaticText* correct_answers = nullptr;
    // The field's description: the item asked, else the challenge's title.
    std::optional<ItemDescription> item_description;

    ~BaseChallengePage() override;

    void onHook(wxKeyEvent& event) override;
    // Back on the challenges menu.
    void play_return_clip() override;
    void restart();

    void begin_challenge();
    void finish_challenge();
    void onReplayRequested(SummaryDialog& dialog);

    // Whether the round holds an item, and that item as it must be typed.
    bool has_available_prompt() const { return round.has_item(); }
    std::string current_answer() const { return round.answer(); }

protected:
    BaseChallengePage(PageHost& host, const ChallengeConstants& constants,
                      std::optional<int> challenge, int level, int language,
                      const std::string& student_name, bool student_name_specified);

    // The item heard: after what plays, or at once (F2).
    void play_current_prompt();
    void play_item();
    // Shows and voices what the round made of an answer.
    void show(const exercise::Outcome& outcome);
    // A fresh page of the same variant and settings, for a replay.
    virtual BaseChallengePage* create_replacement() = 0;

    void start();
    void begin_first_round();
    bool running() const { return round.phase() == round::Phase::running; }
    void update_time();
    void show_prompt(const std::string& prompt);
    void refresh_layout();

    void onInputKeyDown(wxKeyEvent& event);
    void onAnswer(wxCommandEvent& event);
    void onStartButton(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);

private:
    void build_interface();
    void silence();
    // Stops everything of the page before it goes; false when it is already going.
    bool leave() override;
    // Stores the letters the learner answered; the Arabic line of a failure, if any.
    std::optional<std::string> keep_letter_answers();
    void onFirstItem(wxTimerEvent& event);

    // The window's clips, which the round draws from and the voicing asks.
    std::shared_ptr<const clips::Catalogue> clips_;
    std::optional<TextFieldLease> answer_field;  // `txt`
    // The words page's delayed first item: a one-shot that dies with the page.
    wxTimer first_item_timer;
    bool leaving = false;
};

// The letters challenge: judged at every change of the field, the letter clip is heard.
class ChallengePage : public BaseChallengePage {
public:
    static inline const ChallengeConstants CONSTANTS =
        ChallengeConstants::of(exercise::kind("letters"));

    explicit ChallengePage(PageHost& host, std::optional<int> challenge = std::nullopt,
                           int level = 1, int language = 0,
                           const std::string& student_name = "غير مسمى",
                           bool student_name_specified = false);

protected:
    BaseChallengePage* create_replacement() override;
};

// The words challenge: judged on Enter, the word is spoken; F1 spells it.
class WordsChallengePage : public BaseChallengePage {
public:
    static inline const ChallengeConstants CONSTANTS =
        ChallengeConstants::of(exercise::kind("words"));

    explicit WordsChallengePage(PageHost& host, std::optional<int> challenge = std::nullopt,
                                int level = 1, int language = 0,
                                const std::string& student_name = "غير مسمى",
                                bool student_name_specified = false);

    void onHook(wxKeyEvent& event) override;
    void spell();

protected:
    BaseChallengePage* create_replacement() override;
};

// Any other challenge of the arena: its page is all in its row.
class ArenaChallengePage : public BaseChallengePage {
public:
    ArenaChallengePage(PageHost& host, const exercise::Kind& kind, std::optional<int> challenge,
                       int level, int language, const std::string& student_name,
                       bool student_name_specified);

protected:
    BaseChallengePage* create_replacement() override;

private:
    const exercise::Kind& kind_;
};

}  // namespace zerbavo::gui

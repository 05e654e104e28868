// Whole rounds played in the real window: what the user hears, what the page shows, what the
// results file holds afterwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <SQLiteCpp/SQLiteCpp.h>
#include <wx/app.h>
#ifndef _WIN32
#include <gtk/gtk.h>
#endif

#include "adapters/sound.h"
#include "arena_world.h"
#include "core/database/database.h"
#include "core/database/records.h"
#include "core/voice_over.h"
#include "gui/challenge_page.h"
#include "gui/challenges.h"
#include "gui/dialogs.h"
#include "gui/main_gui.h"
#include "gui/text.h"
#include "platform/screen_reader_running.h"

namespace zerbavo::test {
namespace {

using gui::BaseChallengePage;
using gui::to_utf8;
using gui::to_wx;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string CHALLENGES = "tutorials/challenges/";
const std::string PRAISE = CHALLENGES + "true/1.wav";
const std::string ERROR_CLIP = CHALLENGES + "false/1.wav";
const std::string LETTERS = "tutorials/characters/arabic/";

struct RoundSettings {
    int level = 3;
    int language = 0;
    std::string name;  // typed into the start dialog
};

class ChallengeRound : public ::testing::Test {
protected:
    explicit ChallengeRound(ArenaOptions options = {}) : arena(std::move(options)) {}

    // Opens a round from the challenges menu through the start dialog, as the user does.
    BaseChallengePage* open_round(const char* command, RoundSettings settings = {}) {
        menu = dynamic_cast<gui::ChallengesPage*>(arena.open_challenges_menu());
        menu->optionsList->SetSelection(std::string(command) == "words" ? 1 : 0);
        auto driver = when_modal<gui::StartChallengeDialog>([&](gui::StartChallengeDialog& dialog) {
            dialog.level_choice->SetSelection(settings.level - 1);
            dialog.language_box->SetSelection(settings.language);
            dialog.student_name_text->ChangeValue(to_wx(settings.name));
            dialog.onStart();
        });
        menu->selected();
        pump(20);
        return arena.shown_round();
    }

    // Enter on the page as it opens, to the control that has the focus.
    static void begin(BaseChallengePage* page) {
        wxWindow* focus = wxWindow::FindFocus();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(focus == page || page->IsDescendant(focus));
        send_key(focus, WXK_RETURN);
    }

    static std::string other_letter(const std::string& letter) { return letter == "ب" ? "ت" : "ب"; }

    // Ticks until the round is over; the dialogs at its end are driven by whoever set them up.
    static void run_out(BaseChallengePage* page) {
        while (page->round.phase() == round::Phase::running) page->timer.Notify();
    }

    int count(const char* table) {
        SQLite::Database db(arena.database.string());
        return db.execAndGet(std::string("SELECT count(*) FROM ") + table).getInt();
    }

    ArenaWorld arena;
    gui::ChallengesPage* menu = nullptr;
};

TEST_F(ChallengeRound, LettersRoundSoundsAsTheUserHearsIt) {
    arena.world.listen();
    BaseChallengePage* page = open_round("chars");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->round.phase(), round::Phase::ready);
    EXPECT_THAT(arena.world.heard(150), Contains(CHALLENGES + "0.wav"));

    arena.world.listen();
    begin(page);
    EXPECT_EQ(page->round.phase(), round::Phase::running);
    EXPECT_FALSE(page->start_button->IsShown());
    std::string letter = page->current_answer();
    EXPECT_THAT(arena.world.heard(400),
                ElementsAre(CHALLENGES + "start.wav", LETTERS + letter + ".wav"));
    EXPECT_EQ(to_utf8(page->target_display->GetLabel()), letter);

    // A right letter: praise at once, the next letter after it.
    arena.world.listen();
    send_text(page->txt, letter);
    EXPECT_TRUE(page->txt->IsEmpty());
    const std::string next = page->current_answer();
    EXPECT_EQ(next, other_letter(letter));
    EXPECT_THAT(arena.world.heard(400), ElementsAre(PRAISE, LETTERS + next + ".wav"));

    // A wrong letter: the error clip, and the letter is not repeated.
    arena.world.listen();
    send_text(page->txt, letter);
    EXPECT_THAT(arena.world.heard(250), ElementsAre(ERROR_CLIP));

    // Another language's letter, then a symbol without a clip: no attempt counted.
    arena.world.listen();
    send_text(page->txt, "a");
    EXPECT_THAT(arena.world.heard(250), ElementsAre(CHALLENGES + "switch.wav"));
    arena.world.listen();
    send_text(page->txt, "5");
    EXPECT_THAT(arena.world.heard(150), IsEmpty());
    EXPECT_EQ(page->round.attempts(), 2);

    // F2 replays the letter; F3 and F4 speak the status boxes; Tab and a second Enter do nothing.
    arena.world.listen();
    const std::string remaining = to_utf8(page->remaining_time->GetLabel());  // the timer runs
    for (int key : {WXK_F2, WXK_F3, WXK_F4, WXK_TAB, WXK_RETURN}) send_key(page->txt, key);
    EXPECT_THAT(arena.world.heard(200), ElementsAre(LETTERS + next + ".wav"));
    EXPECT_THAT(*arena.spoken, ElementsAre("الإجابات الصحيحة: 1", remaining));
    EXPECT_EQ(page->FindFocus(), page->txt);

    pump(100);
    arena.world.listen();
    send_text(page->txt, next);
    EXPECT_EQ(page->round.questions(), 2);
    EXPECT_EQ(page->round.correct(), 1);
    EXPECT_THAT(page->round.attempt_history(), ElementsAre(1, 2));
    EXPECT_EQ(to_utf8(page->correct_answers->GetLabel()), "الإجابات الصحيحة: 1");

    // Escape while the praise plays: it stops, the letter queued behind it never comes, the
    // challenges clip; back to the menu, nothing stored.
    pump(25);
    send_key(page->txt, WXK_ESCAPE);
    EXPECT_THAT(arena.world.heard(300), ElementsAre(PRAISE, "sounds/challenges.wav"));
    EXPECT_EQ(arena.shown_round(), nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_EQ(arena.frame->submenu(), menu);
    EXPECT_EQ(count("acheivements"), 0);
    // The letters answered are kept all the same, for the hard letters view.
    EXPECT_EQ(count("letter_answers"), 3);
}

// The typing field's description, as a reader reads it.
std::string field_description(BaseChallengePage* page) {
#ifdef _WIN32
    return to_utf8(page->item_description->shown());
#else
    const char* text =
        atk_object_get_description(gtk_widget_get_accessible(page->txt->GetConnectWidget()));
    return text ? text : "";
#endif
}

// With a reader that says a changed description, the automatic mode leaves the letter to it:
// no letter clip, and the description changes only once the clip before the letter has ended.
// Elsewhere the letter's clip sounds and the description changes at once.
TEST_F(ChallengeRound, TheLetterAskedIsTheReadersWhenItSaysTheDescription) {
    struct Case {
        voice_over::Mode mode;
        bool reader;
    };
    const Case cases[] = {
        {voice_over::Mode::automatic, true},
        {voice_over::Mode::automatic, false},
        {voice_over::Mode::always, true},
    };
    struct Restore {
        ~Restore() {
            test::voice_over_state()->set_reader_running(false);
            test::voice_over_state()->set_mode(voice_over::Mode::automatic);
        }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "always " << (c.mode == voice_over::Mode::always)
                                        << " reader " << c.reader);
        test::voice_over_state()->set_mode(c.mode);
        test::voice_over_state()->set_reader_running(c.reader);
        const bool held = c.mode == voice_over::Mode::automatic && c.reader &&
                          platform::reader_hears_description_changes();
        BaseChallengePage* page = open_round("chars");
        ASSERT_NE(page, nullptr);
        pump(150);
        const std::string title = field_description(page);

        // Each step's clip, then the letter: the description keeps what it had while the clip
        // sounds (when held back), and carries the letter by the time it has ended.
        const auto step = [&](const std::string& before, const std::string& clip,
                              const std::function<void()>& act) {
            arena.world.listen();
            act();
            const std::string letter = page->current_answer();
            if (held) {
                while (test::sound_player()->playing()) {
                    ASSERT_EQ(field_description(page), before);
                    pump(5);
                }
                EXPECT_TRUE(pump_until([&] { return field_description(page) == letter; }, 500));
                EXPECT_THAT(arena.world.heard(150), ElementsAre(clip));
            } else {
                EXPECT_EQ(field_description(page), letter);
                EXPECT_THAT(arena.world.heard(300), ElementsAre(clip, LETTERS + letter + ".wav"));
            }
        };
        step(title, CHALLENGES + "start.wav", [&] { begin(page); });
        const std::string first = page->current_answer();
        step(first, PRAISE, [&] { send_text(page->txt, first); });

        // F2 asks for the letter again: its clip sounds, and the description stays.
        arena.world.listen();
        send_key(page->txt, WXK_F2);
        EXPECT_THAT(arena.world.heard(200), ElementsAre(LETTERS + page->current_answer() + ".wav"));
        EXPECT_EQ(field_description(page), page->current_answer());
        send_key(page->txt, WXK_ESCAPE);
        pump(100);
    }
}

TEST_F(ChallengeRound, WordsRoundSpeaksItsItems) {
    arena.world.listen();
    BaseChallengePage* page = open_round("words", {.level = 2, .name = ""});
    ASSERT_NE(page, nullptr);
    EXPECT_THAT(arena.world.heard(150), Contains(CHALLENGES + "1.wav"));
    EXPECT_EQ(page->round.total(), 120);

    // Text typed before the start stays in the field.
    send_text(page->txt, "x");
    arena.world.listen();
    begin(page);
    EXPECT_THAT(arena.world.heard(300), ElementsAre(CHALLENGES + "start.wav"));
    EXPECT_THAT(*arena.spoken, IsEmpty());
    ASSERT_TRUE(pump_until([&] { return !arena.spoken->empty(); }, 2000));
    // The test program's seed draws the word with marks first: spoken as stored, shown and
    // typed without fatha, damma and kasra.
    const std::string spoken_word = "كَتَبَ";
    const std::string shown = "كتب";
    EXPECT_THAT(*arena.spoken, ElementsAre(spoken_word));
    EXPECT_EQ(page->current_answer(), shown);
    EXPECT_EQ(to_utf8(page->target_display->GetLabel()), shown);
    EXPECT_EQ(to_utf8(page->txt->GetValue()), "x");

    // The first Enter judges what is in the field: wrong. Enter on an empty field does nothing.
    arena.spoken->clear();
    send_key(page->txt, WXK_RETURN);
    send_key(page->txt, WXK_RETURN);
    EXPECT_THAT(*arena.spoken, ElementsAre("حاول مجددًا"));
    EXPECT_EQ(page->round.attempts(), 2);

    // A leading blank makes the answer wrong.
    arena.spoken->clear();
    send_text(page->txt, " " + shown);
    send_key(page->txt, WXK_RETURN);
    EXPECT_EQ(page->round.attempts(), 3);

    // F2 speaks the word again, as stored; F1 spells it one character at a time.
    arena.spoken->clear();
    send_key(page->txt, WXK_F2);
    EXPECT_THAT(*arena.spoken, ElementsAre(spoken_word));
    arena.spoken->clear();
    send_key(page->txt, WXK_F1);
    std::vector<std::string> letters;
    for (const wxUniChar c : to_wx(shown)) letters.push_back(to_utf8(wxString(c)));
    EXPECT_EQ(*arena.spoken, letters);

    // Right: a praise word, then the next word.
    arena.spoken->clear();
    send_text(page->txt, shown);
    send_key(page->txt, WXK_RETURN);
    EXPECT_THAT(*arena.spoken, ElementsAre("رائع", "قلم"));
    EXPECT_EQ(page->current_answer(), "قلم");
    EXPECT_THAT(page->round.attempt_history(), ElementsAre(3));
    EXPECT_EQ(page->round.correct(), 0);
}

TEST_F(ChallengeRound, EscapeDuringTheWordsDelayLeavesSilently) {
    BaseChallengePage* page = open_round("words");
    begin(page);
    send_key(page->txt, WXK_ESCAPE);
    pump(1300);
    EXPECT_THAT(*arena.spoken, IsEmpty());
    EXPECT_EQ(arena.shown_round(), nullptr);
    EXPECT_TRUE(menu->IsShown());
}

TEST_F(ChallengeRound, TicksCountDownAndTheClockRunsInTheLastTenSeconds) {
    BaseChallengePage* page = open_round("chars");
    begin(page);
    for (int tick = 1; tick <= 49; ++tick) page->timer.Notify();
    EXPECT_EQ(to_utf8(page->remaining_time->GetLabel()), "المتبقي: 11 ثواني");
    EXPECT_FALSE(test::sound_player()->music_busy());
    page->timer.Notify();
    EXPECT_TRUE(test::sound_player()->music_busy());
    // A clock that stopped is started again at the next tick.
    test::sound_player()->stop_music();
    page->timer.Notify();
    EXPECT_TRUE(test::sound_player()->music_busy());
    for (int tick = 52; tick <= 59; ++tick) page->timer.Notify();
    EXPECT_EQ(page->round.phase(), round::Phase::running);

    bool checked = false;
    pump(300);  // the start clip and the letter are over
    auto summary = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& dialog) {
        checked = true;
        EXPECT_EQ(page->round.phase(), round::Phase::finished);
        EXPECT_FALSE(page->timer.IsRunning());
        EXPECT_FALSE(test::sound_player()->music_busy());
        EXPECT_FALSE(page->txt->IsShown());
        EXPECT_EQ(to_utf8(page->remaining_time->GetLabel()), "المتبقي: 0 ثواني");
        dialog.EndModal(wxID_CANCEL);
    });
    arena.world.listen();
    page->timer.Notify();
    EXPECT_TRUE(checked);
    // No right answer: no record, the end clip; back at the menu with its clip.
    EXPECT_THAT(arena.world.heard(300),
                ElementsAre(CHALLENGES + "end.wav", "sounds/challenges.wav"));
    EXPECT_EQ(arena.shown_round(), nullptr);
    EXPECT_EQ(count("acheivements"), 1);
}

struct EndCase {
    const char* what;
    std::optional<int> record;  // the level's record before the round, held by "Omar"
    int right_first;            // items answered right at the first attempt
    int right_later;            // items answered right at the second attempt
    const char* start_name;     // typed into the start dialog
    const char* holder_typed;   // typed into the name dialog; null: skip it
    bool name_dialog;
    const char* clip;
    int gold_points;
    const char* stored_name;
    bool achievement;
    int history_rows;
};

TEST_F(ChallengeRound, EndOfRoundDecidesRecordNameAndGoldPoint) {
    const EndCase cases[] = {
        {"first record, no name given", std::nullopt, 2, 0, "", " هدى ", true, "new score.wav", 0,
         "هدى", true, 1},
        {"record broken with a name", 1, 2, 0, "Sara", nullptr, false, "new score.wav", 3, "Sara",
         true, 1},
        {"record broken, name dialog skipped", 1, 2, 0, "", nullptr, true, "new score.wav", 3,
         "غير مسمى", true, 1},
        {"equal to the record", 2, 2, 0, "", nullptr, false, "end.wav", 0, "غير مسمى", true, 0},
        {"every item needed a retry", std::nullopt, 0, 2, "", nullptr, false, "end.wav", 0,
         "غير مسمى", false, 0},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        database::Session& session = arena.services->session;
        for (auto table : {database::Table::acheivements, database::Table::goldpoints,
                           database::Table::record_history})
            session.delete_all(table);
        if (c.record) {
            database::Acheivment row;
            row.name = "تحدي الأحرف";
            row.student_name = "Omar";
            row.questions = row.correct = *c.record;
            row.level = 3;
            session.add(row);
        }
        session.commit();

        BaseChallengePage* page = open_round("chars", {.name = c.start_name});
        ASSERT_NE(page, nullptr);
        begin(page);
        for (int i = 0; i < c.right_first; ++i) send_text(page->txt, page->current_answer());
        for (int i = 0; i < c.right_later; ++i) {
            send_text(page->txt, other_letter(page->current_answer()));
            send_text(page->txt, page->current_answer());
        }

        bool name_asked = false;
        std::string prefilled;
        auto name_dialog = when_modal<gui::StudentNameDialog>([&](gui::StudentNameDialog& dialog) {
            name_asked = true;
            prefilled = to_utf8(dialog.name_text->GetValue());
            if (c.holder_typed) {
                dialog.name_text->ChangeValue(to_wx(c.holder_typed));
                send_key(dialog.name_text, WXK_RETURN);
            } else {
                send_key(dialog.name_text, WXK_ESCAPE);
            }
        });
        std::string summary;
        // The quiet clock may sound for a moment as the last ticks run at once; it has no name.
        std::vector<std::string> heard;
        auto named_heard = [&] {
            heard = arena.world.heard(0);
            std::erase_if(heard, [](const std::string& clip) { return clip.starts_with("?"); });
        };
        auto summary_dialog = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& dialog) {
            summary = to_utf8(dialog.summary_text->GetValue());
            // Left once the round's end clip has sounded: the menu's clip cuts it, and a loaded
            // machine may not have mixed any of it yet.
            pump_until([&] {
                named_heard();
                return std::ranges::find(heard, CHALLENGES + c.clip) != heard.end();
            });
            send_key(dialog.summary_text, WXK_ESCAPE);
        });
        pump(300);  // the feedback is over
        arena.world.listen();
        run_out(page);
        pump_until([&] {
            named_heard();
            return !heard.empty() && heard.back() == "sounds/challenges.wav";
        });
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), CHALLENGES + c.clip);
        EXPECT_EQ(heard.back(), "sounds/challenges.wav");
        EXPECT_EQ(name_asked, c.name_dialog);
        if (name_asked) {
            EXPECT_EQ(prefilled, "غير مسمى");
        }

        int gold = 0;
        for (const auto& point : session.select_goldpoints()) gold += point.points.value_or(0);
        EXPECT_EQ(gold, c.gold_points);
        const auto rows = session.select({.student_name = c.stored_name});
        ASSERT_FALSE(rows.empty());
        const database::Acheivment& stored = rows.back();
        EXPECT_EQ(stored.name, "تحدي الأحرف");
        EXPECT_EQ(stored.correct, c.right_first);
        EXPECT_EQ(stored.questions, c.right_first + c.right_later);
        EXPECT_EQ(stored.level, 3);
        EXPECT_EQ(stored.language, 0);
        EXPECT_EQ(stored.is_achievement, c.achievement);
        EXPECT_EQ(count("record_history"), c.history_rows);
        EXPECT_THAT(summary, ::testing::HasSubstr("الإجابات الصحيحة من المحاولة الأولى: " +
                                                  std::to_string(c.right_first) + "."));
        EXPECT_EQ(arena.shown_round(), nullptr);
        EXPECT_TRUE(menu->IsShown());
        send_key(menu->optionsList, WXK_ESCAPE);  // back to the main menu for the next case
        pump(20);
    }
}

TEST_F(ChallengeRound, ReplayStartsAFreshPageWithTheSameSettings) {
    BaseChallengePage* page = open_round("chars", {.level = 2, .language = 0, .name = ""});
    begin(page);
    send_text(page->txt, page->current_answer());
    auto name_dialog = when_modal<gui::StudentNameDialog>([](gui::StudentNameDialog& dialog) {
        dialog.name_text->ChangeValue(to_wx("Huda"));
        dialog.onSave();
    });
    auto summary_dialog = when_modal<gui::SummaryDialog>([](gui::SummaryDialog& dialog) {
        wxCommandEvent press(wxEVT_BUTTON, dialog.action_button->GetId());
        press.SetEventObject(dialog.action_button);
        dialog.action_button->GetEventHandler()->ProcessEvent(press);
    });
    wxWeakRef<BaseChallengePage> old_page(page);
    arena.world.listen();
    run_out(page);
    BaseChallengePage* fresh = arena.shown_round();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, page);
    EXPECT_EQ(fresh->round.phase(), round::Phase::ready);
    EXPECT_EQ(fresh->level, 2);
    EXPECT_EQ(fresh->language, 0);
    EXPECT_EQ(fresh->round.student_name(), "Huda");
    EXPECT_TRUE(fresh->round.student_name_specified());
    EXPECT_EQ(&arena.frame->top(), fresh);
    EXPECT_EQ(arena.frame->submenu(), menu);
    EXPECT_NE(dynamic_cast<gui::ChallengePage*>(fresh), nullptr);
    EXPECT_THAT(arena.world.heard(200), Contains(CHALLENGES + "0.wav"));
    EXPECT_FALSE(old_page);
    EXPECT_EQ(count("acheivements"), 1);
}

TEST_F(ChallengeRound, TheNextVisitTypesIntoTheSameFieldJudgedByItsOwnPage) {
    // The answer field is made once and lent to every round page (a new one costs memory for
    // good); the round that ended hid it, and the old page must not judge what comes next.
    auto* first = &arena.frame->open<gui::ChallengePage>();
    pump(20);
    wxTextCtrl* field = first->txt;
    first->begin_challenge();
    auto summary = when_modal<gui::SummaryDialog>(
        [](gui::SummaryDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    run_out(first);
    EXPECT_FALSE(field->IsShown());
    pump(50);  // the first page goes

    auto* second = &arena.frame->open<gui::ChallengePage>();
    pump(20);
    EXPECT_EQ(second->txt, field);
    EXPECT_TRUE(second->IsDescendant(field));
    EXPECT_TRUE(field->IsShownOnScreen());
    second->begin_challenge();
    send_text(field, second->current_answer());
    EXPECT_EQ(second->round.questions(), 1);
    second->back();
    pump(50);
}

TEST_F(ChallengeRound, AFailedSaveIsOfferedAgainAndTheRoundKeptUntilStoredOrGivenUp) {
    const std::string save_failed = "تعذر حفظ نتيجة الجولة الآن.";
    const std::string in_use = save_failed + "\nملف النتائج مستخدم الآن من برنامج آخر.";
    const struct {
        const char* what;
        bool full_disk;  // otherwise another program holds the file for writing
        bool try_again;  // the answer to the box; trying again lets the other program go first
        std::string message;
        int rounds, history, gold, answers;  // what the file holds afterwards
    } cases[] = {
        {"a full disk, given up", true, false, save_failed, 1, 0, 0, 0},
        {"a held file, given up", false, false, in_use, 1, 0, 0, 0},
        {"a held file, tried again once it is let go", false, true, in_use, 2, 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Omar's record of 1, which Sara's round of 2 breaks: a gold point, a history row.
        arena.services->session = database::open_database(arena.database);
        database::Session& seed = arena.services->session;
        for (auto table : {database::Table::acheivements, database::Table::goldpoints,
                           database::Table::record_history, database::Table::letter_answers})
            seed.delete_all(table);
        seed.add(database::Acheivment{.name = "تحدي الأحرف",
                                      .student_name = "Omar",
                                      .questions = 1,
                                      .correct = 1,
                                      .level = 3});
        seed.commit();
        std::optional<SQLite::Database> other;
        other.emplace(arena.database.string(), SQLite::OPEN_READWRITE);
        if (c.full_disk)
            other->exec(
                "CREATE TRIGGER refuse_rounds BEFORE INSERT ON acheivements "
                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
        else
            other->exec("BEGIN IMMEDIATE");  // the record can still be read, not written
        arena.services->session =
            database::open_database(arena.database, {}, std::chrono::milliseconds(300));

        std::vector<std::string> asked, errors;
        // Each case answers the boxes its own way, on the services the world built.
        arena.services->presenters.retry = [&](wxWindow*, const wxString& message) {
            asked.push_back(to_utf8(message));
            if (c.try_again) other.reset();
            return c.try_again && asked.size() == 1;
        };
        arena.services->presenters.error = [&](wxWindow*, const wxString& message) {
            errors.push_back(to_utf8(message));
        };
        BaseChallengePage* page = open_round("chars", {.name = "Sara"});
        begin(page);
        send_text(page->txt, page->current_answer());
        send_text(page->txt, page->current_answer());
        std::string summary;
        std::size_t asked_before_summary = 0;
        auto summary_dialog = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& dialog) {
            asked_before_summary = asked.size();
            summary = to_utf8(dialog.summary_text->GetValue());
            dialog.EndModal(wxID_CANCEL);
        });
        run_out(page);
        if (!c.full_disk)
            other.reset();
        else
            other->exec("DROP TRIGGER refuse_rounds");

        EXPECT_THAT(asked, ElementsAre(c.message));
        EXPECT_EQ(asked_before_summary, 1u);
        // The round's failure is told only in the box that offers to try again.
        EXPECT_THAT(errors, ::testing::Each(Not(::testing::HasSubstr(save_failed))));
        EXPECT_THAT(summary, ::testing::HasSubstr("الرقم القياسي الجديد: 2."));
        EXPECT_EQ(count("acheivements"), c.rounds);
        EXPECT_EQ(count("record_history"), c.history);
        EXPECT_EQ(count("goldpoints"), c.gold);
        EXPECT_EQ(count("letter_answers"), c.answers) << "the letters go with their round";
        EXPECT_FALSE(arena.services->session.in_transaction());
        EXPECT_EQ(arena.shown_round(), nullptr);
        menu->back();
        pump(20);
    }
}

TEST_F(ChallengeRound, ARecordThatCannotBeReadIsNoNewRecord) {
    std::vector<std::string> errors;
    arena.services->presenters.error = [&](wxWindow*, const wxString& message) {
        errors.push_back(to_utf8(message));
    };
    // No name and no record yet: a readable file would make this the first record.
    BaseChallengePage* page = open_round("chars", {.name = ""});
    begin(page);
    send_text(page->txt, page->current_answer());
    bool name_asked = false;
    auto name_dialog = when_modal<gui::StudentNameDialog>([&](gui::StudentNameDialog& dialog) {
        name_asked = true;
        dialog.EndModal(wxID_CANCEL);
    });
    std::string summary;
    auto summary_dialog = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& dialog) {
        summary = to_utf8(dialog.summary_text->GetValue());
        dialog.EndModal(wxID_CANCEL);
    });
    pump(300);
    arena.world.listen();
    {
        // Another program holds the file shut while the record is looked up, and lets it go
        // while the save still waits for it.
        SQLite::Database other(arena.database.string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        std::thread release([&other] {
            std::this_thread::sleep_for(database::LOCK_WAIT * 3 / 2);
            other.exec("COMMIT");
        });
        run_out(page);
        release.join();
    }

    auto heard = arena.world.heard(300);
    std::erase_if(heard, [](const std::string& clip) { return clip.starts_with("?"); });
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), CHALLENGES + "end.wav");
    EXPECT_FALSE(name_asked);
    EXPECT_THAT(errors, ElementsAre(std::string(round::RECORD_UNKNOWN)));
    EXPECT_THAT(summary, ::testing::HasSubstr("الرقم القياسي الحالي: غير معروف.\n"));
    EXPECT_THAT(summary, Not(::testing::HasSubstr("كسرت الرقم القياسي")));
    // The round is kept, as no first record.
    EXPECT_EQ(count("acheivements"), 1);
    EXPECT_EQ(count("record_history"), 0);
    EXPECT_EQ(count("goldpoints"), 0);
    EXPECT_EQ(arena.shown_round(), nullptr);
}

// A word list may hold any character, the toolkit's mnemonic marker among them.
class ChallengeRoundWithAmpersand : public ChallengeRound {
protected:
    ChallengeRoundWithAmpersand() : ChallengeRound({.arabic_words = {"R&D"}}) {}
};

TEST_F(ChallengeRoundWithAmpersand, ItemIsShownAsStored) {
    BaseChallengePage* page = open_round("words");
    ASSERT_NE(page, nullptr);
    begin(page);
    ASSERT_TRUE(pump_until([&] { return !arena.spoken->empty(); }, 2000));
    EXPECT_EQ(to_utf8(page->target_display->GetLabelText()), "R&D");
}

class ChallengeRoundWithoutContent : public ChallengeRound {
protected:
    ChallengeRoundWithoutContent() : ChallengeRound({.letters = false, .words = false}) {}
};

TEST_F(ChallengeRoundWithoutContent, AnnouncesMissingContentAndLeaves) {
    struct Case {
        const char* command;
        const char* message;
    };
    for (const Case& c : {Case{"chars", "لا توجد ملفات حروف متاحة لهذا التحدي."},
                          Case{"words", "لا توجد كلمات متاحة لهذا التحدي."}}) {
        SCOPED_TRACE(c.command);
        arena.spoken->clear();
        BaseChallengePage* page = open_round(c.command);
        ASSERT_NE(page, nullptr);
        arena.world.listen();
        begin(page);
        EXPECT_THAT(*arena.spoken, ElementsAre(c.message));
        const auto heard = arena.world.heard(200);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), "sounds/challenges.wav");
        EXPECT_EQ(arena.shown_round(), nullptr);
        EXPECT_TRUE(menu->IsShown());
        send_key(menu->optionsList, WXK_ESCAPE);
        pump(20);
    }
}

// The timer path for real: a level 3 round from the menu, its sixty seconds, the summary.
TEST_F(ChallengeRound, RealLevelThreeRoundLastsItsMinute) {
    BaseChallengePage* page = open_round("chars", {.level = 3, .name = "Sara"});
    ASSERT_NE(page, nullptr);
    begin(page);
    const auto started = std::chrono::steady_clock::now();
    send_text(page->txt, page->current_answer());
    send_text(page->txt, page->current_answer());
    std::string summary;
    auto summary_dialog = when_modal<gui::SummaryDialog>([&](gui::SummaryDialog& dialog) {
        summary = to_utf8(dialog.summary_text->GetValue());
        wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
        close.SetEventObject(dialog.close_button);
        dialog.close_button->GetEventHandler()->ProcessEvent(close);
    });
    ASSERT_TRUE(pump_until([&] { return !summary.empty(); }, 75000));
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(seconds, 59.5);
    EXPECT_LT(seconds, 65.0);
    EXPECT_THAT(summary, ::testing::HasSubstr("مدة التحدي: دقيقة واحدة."));
    ASSERT_TRUE(pump_until([&] { return arena.shown_round() == nullptr && menu->IsShown(); }));
    const auto rows = arena.services->session.select({.student_name = "Sara"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].correct, 2);
    EXPECT_EQ(rows[0].level, 3);
}

}  // namespace
}  // namespace zerbavo::test

#include "gui/hard_letters_drill.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "arena_world.h"
#include "core/database/database.h"
#include "gui/challenges.h"
#include "gui/main_gui.h"

namespace zerbavo::gui {
namespace {

using test::send_key;
using test::send_text;
using ::testing::Contains;
using ::testing::ElementsAre;

const std::string LETTERS = "tutorials/characters/arabic/";
const std::string PRAISE = "tutorials/challenges/true/1.wav";
const std::string ERROR_CLIP = "tutorials/challenges/false/1.wav";

class HardLettersDrill : public ::testing::Test {
protected:
    HardLettersDrill() {
        arena.world.add_clip("tutorials/challenges/drill.wav", 60);
        arena.world.add_clip("sounds/menus/challenges/3.wav", 60);
    }

    // Opens the drill from the challenges menu as the user does: down to its entry, Enter.
    HardLettersDrillPage* open_drill() {
        auto* menu = dynamic_cast<ChallengesPage*>(arena.open_challenges_menu());
        menu->optionsList->SetSelection(2);
        menu->selected();
        test::pump(50);
        for (wxWindow* child : arena.frame->GetChildren())
            if (auto* page = dynamic_cast<HardLettersDrillPage*>(child); page && page->IsShown())
                return page;
        return nullptr;
    }

    test::ArenaWorld arena;
};

TEST_F(HardLettersDrill, ALetterAnsweredWrongComesBackAndEscapeSaysHowItWent) {
    arena.world.listen();
    HardLettersDrillPage* page = open_drill();
    ASSERT_NE(page, nullptr);
    // Past the introduction and the first language's voice-over, however slow the system.
    ASSERT_TRUE(test::pump_until([&] {
        const auto heard = arena.world.heard(0);
        return !heard.empty() && heard.back() == "sounds/menus/languages/0.wav";
    }));
    arena.world.listen();
    send_key(page->language_list, WXK_RETURN);
    ASSERT_TRUE(page->started());
    const std::string first = page->letter();
    EXPECT_THAT(arena.world.heard(300),
                ElementsAre("tutorials/challenges/start.wav", LETTERS + first + ".wav"));

    // Wrong: the error clip, then the same letter again.
    const std::string other = first == "ب" ? "ت" : "ب";
    arena.world.listen();
    send_text(page->txt, other);
    EXPECT_EQ(page->letter(), first);
    EXPECT_THAT(arena.world.heard(400), ElementsAre(ERROR_CLIP, LETTERS + first + ".wav"));

    arena.world.listen();
    send_key(page->txt, WXK_F2);
    EXPECT_THAT(arena.world.heard(200), ElementsAre(LETTERS + first + ".wav"));

    // Right: praise, then the other letter (never the same twice in a row).
    arena.world.listen();
    send_text(page->txt, first);
    EXPECT_EQ(page->letter(), other);
    EXPECT_THAT(arena.world.heard(400), ElementsAre(PRAISE, LETTERS + other + ".wav"));

    // A letter of the other layout is no answer: it asks to switch and counts for nothing.
    arena.world.listen();
    send_text(page->txt, "a");
    EXPECT_EQ(page->letter(), other);
    EXPECT_THAT(arena.world.heard(200), ElementsAre("tutorials/challenges/switch.wav"));

    send_key(page->txt, WXK_ESCAPE);
    test::pump(50);
    EXPECT_THAT(*arena.spoken, Contains("انتهى التدريب. كتبت إجابتين، الصحيح منها 1."));
    EXPECT_TRUE(arena.frame->submenu()->IsShown());

    // Kept for the hard letters view, and nothing for records or gold points.
    auto& session = arena.services->session;
    const auto answers = session.select_letter_answers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].asked, first);
    EXPECT_EQ(answers[1].typed, other);
    EXPECT_FALSE(answers[1].correct);
    EXPECT_EQ(answers[0].source, "drill");
    EXPECT_TRUE(session.select().empty());
    EXPECT_TRUE(session.select_goldpoints().empty());
}

TEST_F(HardLettersDrill, AnEarlierErrorMakesTheLetterComeFirst) {
    // The letter one seed asks first, without a past and then with one.
    auto first_letter = [&] {
        auto* page = &arena.frame->open<HardLettersDrillPage>(2);
        page->start(0);
        const std::string letter = page->letter();
        page->Destroy();
        test::pump(10);
        return letter;
    };
    EXPECT_EQ(first_letter(), "ب");
    // ت went wrong again and again before; ب was always right.
    {
        letter_practice::AnswerLog past(letter_practice::DRILL_SOURCE, 0);
        for (int i = 0; i < 5; ++i) {
            past.record("ت", "ب", false);
            past.record("ب", "ب", true);
        }
        past.save(arena.services->session);
    }
    EXPECT_EQ(first_letter(), "ت");
}

}  // namespace
}  // namespace zerbavo::gui

// The interactive guide in the real window: what the learner hears at each key, what the page
// shows, and where the keys go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/weakref.h>

#include "arena_world.h"
#include "core/database/database.h"
#include "core/tutorials/lessons.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "tutorials_world.h"

namespace zerbavo::test {
namespace {

using gui::to_utf8;
using gui::to_wx;
using Heard = std::vector<std::string>;

const std::string TUTORIALS = "sounds/tutorials.wav";
const std::string CORRECT = "sounds/correct.wav";
const std::string ERROR_CLIP = "sounds/error.wav";
const std::string ASK = "اكتب الحرف الذي تسمعه";
constexpr int AFTER_CLIP = 3 * TUTORIAL_CLIP_MS;

std::string letter(const char* name) {
    return std::string("tutorials/characters/arabic/") + name + ".wav";
}
std::string level(int n, const char* file) {
    return "tutorials/level_" + std::to_string(n) + "/" + file;
}

bool has_focus(wxWindow* window) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == window || window->IsDescendant(focus));
}

class Guide : public ::testing::Test {
protected:
    Guide() {
        menu = tutorial.open_tutorials_menu();
        pump(300);
        world.listen();
    }

    // The page opened at a unit, as the menu opens it at the first.
    gui::Lesson* open_at(int unit) {
        auto* page = &tutorial.frame->open<gui::Lesson>(unit);
        pump(20);
        return page;
    }

    std::string title(gui::Lesson* page) { return to_utf8(page->title_text->GetLabel()); }

    // From the page's current unit to the end of the guide, every letter typed right.
    static void walk(wxWeakRef<gui::Lesson> page, int until_unit = -1) {
        while (page && !wxTheApp->IsScheduledForDestruction(page.get()) &&
               page->position.first != until_unit) {
            if (page->typing()) {
                const auto& test = std::get<tutorials::Assessment>(*page->lesson);
                TutorialWorld::type(test.items[test.item].answer);
                pump(AFTER_CLIP + TUTORIAL_CLIP_MS);
            } else {
                TutorialWorld::key(WXK_RETURN);
                pump(AFTER_CLIP);
            }
        }
    }

    TutorialWorld tutorial;
    World& world = tutorial.world;
    gui::TutorialsPage* menu = nullptr;
};

TEST_F(Guide, OpensOnTheWelcomeAndEnterWalksTheLessons) {
    gui::Lesson* page = tutorial.open_guide();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(title(page), "الترحيب");
    EXPECT_FALSE(page->txt->IsShown());
    EXPECT_TRUE(has_focus(page));
    EXPECT_EQ(world.heard(AFTER_CLIP), (Heard{level(0, "introduction.wav")}));

    TutorialWorld::key(WXK_RETURN);
    EXPECT_EQ(world.heard(AFTER_CLIP).back(), level(0, "description.wav"));
    TutorialWorld::key(WXK_F2);  // the same clip again, from its start
    EXPECT_EQ(world.heard(AFTER_CLIP),
              (Heard{level(0, "introduction.wav"), level(0, "description.wav"),
                     level(0, "description.wav")}));
    EXPECT_EQ(title(page), "الترحيب");

    TutorialWorld::key(WXK_NUMPAD_ENTER);
    EXPECT_EQ(world.heard(AFTER_CLIP).back(), level(1, "description.wav"));
    EXPECT_EQ(title(page), "المستوى الأول: وصف عام للوحة المفاتيح");
    EXPECT_TRUE(has_focus(page));
}

TEST_F(Guide, AnAssessmentAsksEachLetterUntilItIsTypedAndThenTeachesOn) {
    gui::Lesson* page = open_at(9);  // three clips, then the left hand's letters
    for (int i = 0; i < 2; ++i) {
        TutorialWorld::key(WXK_RETURN);
        pump(AFTER_CLIP);
    }
    world.listen();
    TutorialWorld::key(WXK_RETURN);
    EXPECT_EQ(world.heard(AFTER_CLIP), (Heard{level(2, "question1.wav"), letter("ب")}));
    EXPECT_EQ(title(page), ASK);
    EXPECT_TRUE(page->txt->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), page->txt);

    // Enter and F2 are no answers and play nothing.
    world.listen();
    TutorialWorld::key(WXK_RETURN);
    TutorialWorld::key(WXK_F2);
    EXPECT_EQ(world.heard(AFTER_CLIP), Heard{});
    EXPECT_TRUE(page->typing());

    // A wrong letter, then two letters at once: one error each, and the same letter again.
    TutorialWorld::type("ي");
    pump(AFTER_CLIP + TUTORIAL_CLIP_MS);
    page->txt->WriteText(to_wx("بب"));
    EXPECT_EQ(world.heard(AFTER_CLIP + TUTORIAL_CLIP_MS),
              (Heard{ERROR_CLIP, letter("ب"), ERROR_CLIP, letter("ب")}));
    EXPECT_TRUE(page->txt->IsEmpty());

    world.listen();
    for (const char* right : {"ب", "ي", "س", "ش", "ش", "س", "ي"}) {
        TutorialWorld::type(right);
        pump(AFTER_CLIP + TUTORIAL_CLIP_MS);
    }
    EXPECT_EQ(world.heard(0), (Heard{CORRECT, letter("ي"), CORRECT, letter("س"), CORRECT,
                                     letter("ش"), CORRECT, letter("ش"), CORRECT, letter("س"),
                                     CORRECT, letter("ي"), CORRECT, letter("ب")}));

    // The last letter: the correct sound, then the next lesson's first clip behind it.
    world.listen();
    TutorialWorld::type("ب");
    EXPECT_EQ(world.heard(AFTER_CLIP + TUTORIAL_CLIP_MS), (Heard{CORRECT, level(2, "right1.wav")}));
    EXPECT_EQ(title(page), "الجهة اليمنى من صف الارتكاز");
    EXPECT_FALSE(page->txt->IsShown());
    EXPECT_TRUE(has_focus(page));
    EXPECT_FALSE(page->typing());

    // Left, the page keeps every judged answer for the hard letters view, oldest last.
    TutorialWorld::key(WXK_ESCAPE);
    pump(AFTER_CLIP);
    const auto answers = tutorial.services->session.select_letter_answers();
    ASSERT_EQ(answers.size(), 10u);
    EXPECT_EQ(answers.back().asked, "ب");
    EXPECT_EQ(answers.back().typed, "ي");
    EXPECT_FALSE(answers.back().correct);
    EXPECT_EQ(answers.front().source, "guide");
    EXPECT_TRUE(answers.front().correct);
}

// Enter while the next lesson's first clip still waits behind the correct sound drops it.
TEST_F(Guide, EnterWhileTheNextLessonWaitsMovesOnAtOnce) {
    struct Case {
        const char* name;
        int start;    // the lesson after an assessment
        Heard after;  // heard once the last letter is typed and Enter pressed at once
    };
    const Case cases[] = {
        {"a lesson of three clips plays its second", 11, {CORRECT, level(2, "right2.wav")}},
        {"a lesson of one clip gives way to the next unit",
         17,
         {CORRECT, level(3, "question1.wav"), letter("و")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxWeakRef<gui::Lesson> page = open_at(c.start - 2);
        walk(page, c.start - 1);  // up to the assessment's last letter
        ASSERT_TRUE(page);
        ASSERT_EQ(page->position.first, c.start - 1);
        ASSERT_TRUE(has_focus(page->txt));
        auto& test = std::get<tutorials::Assessment>(*page->lesson);
        for (int i = 0; i + 1 < static_cast<int>(test.items.size()); ++i) {
            TutorialWorld::type(test.items[test.item].answer);
            pump(AFTER_CLIP + TUTORIAL_CLIP_MS);
        }
        world.listen();
        TutorialWorld::type(test.items[test.item].answer);
        TutorialWorld::key(WXK_RETURN);
        Heard heard = world.heard(AFTER_CLIP + TUTORIAL_CLIP_MS);
        // The correct sound may be cut before a sample of it is mixed.
        if (!heard.empty() && heard.front() != CORRECT) heard.insert(heard.begin(), CORRECT);
        EXPECT_EQ(heard, c.after);
        TutorialWorld::key(WXK_ESCAPE);
        pump(AFTER_CLIP);
        ASSERT_TRUE(menu->IsShown());
    }
}

TEST_F(Guide, EscapeLeavesFromEitherModeAndTheQueuedLetterIsNotHeard) {
    gui::Lesson* page = open_at(9);
    TutorialWorld::key(WXK_ESCAPE);
    EXPECT_EQ(world.heard(AFTER_CLIP).back(), TUTORIALS);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_TRUE(has_focus(menu));
    EXPECT_EQ(tutorial.shown<gui::Lesson>(), nullptr);

    page = open_at(9);
    walk(page, 10);
    world.listen();
    TutorialWorld::key(WXK_ESCAPE);  // while the question plays, its letter waiting
    const Heard heard = world.heard(AFTER_CLIP + TUTORIAL_CLIP_MS);
    EXPECT_THAT(heard, ::testing::Not(::testing::Contains(letter("ب"))));
    EXPECT_EQ(heard.back(), TUTORIALS);
    EXPECT_TRUE(menu->IsShown());
}

TEST_F(Guide, EveryWalkOfTheGuideSoundsTheSameFromWelcomeToTheEnd) {
    Heard expected;
    for (const tutorials::Unit& unit : tutorials::make_lessons()) {
        if (const auto* lesson = std::get_if<tutorials::Lesson>(&unit)) {
            for (const std::string& clip : lesson->material) expected.push_back(slashed(clip));
        } else {
            const auto& test = std::get<tutorials::Assessment>(unit);
            expected.push_back(slashed(test.question));
            for (const auto& item : test.items) {
                expected.push_back(slashed(item.item));
                expected.push_back(CORRECT);
            }
        }
    }
    expected.push_back(TUTORIALS);

    const auto full_walk = [&] {
        world.listen();
        wxWeakRef<gui::Lesson> page = tutorial.open_guide();
        pump(AFTER_CLIP);
        walk(page);
        EXPECT_TRUE(menu->IsShown());
        EXPECT_TRUE(has_focus(menu));
        return world.heard(AFTER_CLIP);
    };
    EXPECT_EQ(full_walk(), expected);

    // Left in the middle of an assessment, the guide starts over the next time.
    wxWeakRef<gui::Lesson> page = tutorial.open_guide();
    walk(page, 10);
    for (const char* right : {"ب", "ي"}) {
        TutorialWorld::type(right);
        pump(AFTER_CLIP + TUTORIAL_CLIP_MS);
    }
    TutorialWorld::key(WXK_ESCAPE);
    pump(AFTER_CLIP);

    EXPECT_EQ(full_walk(), expected);
}

}  // namespace
}  // namespace zerbavo::test

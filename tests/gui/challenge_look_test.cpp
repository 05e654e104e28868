// The round page's large-print look: sizes from the display, fonts, colours and texts.

#include <gtest/gtest.h>

#include "arena_world.h"
#include "gui/challenge_page.h"
#include "gui/main_gui.h"
#include "gui/text.h"

namespace zerbavo::test {
namespace {

using gui::to_utf8;

// The values follow the display width less 192, held between 680 and 960. 1152 gives exactly 960
// and 1151 gives 959; 873 gives 681, 872 gives 680, and 800 would give 608 but is raised to 680.
// The pairs on either side of each limit catch a bound that is off by one.
TEST(ChallengeLook, ContentWidthFollowsTheDisplay) {
    const std::pair<int, int> cases[] = {{1920, 960}, {1366, 960}, {1152, 960}, {1151, 959},
                                         {1024, 832}, {873, 681},  {872, 680},  {800, 680}};
    for (const auto& [display, width] : cases)
        EXPECT_EQ(gui::get_challenge_content_width(display), width) << "display " << display;
}

// These checks do not stop the test, so one run reports each wrong property; the last argument
// tells which control it belongs to.
void expect_font(wxWindow* window, int points, const char* what) {
    const wxFont font = window->GetFont();
    EXPECT_EQ(font.GetPointSize(), points) << what;
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD) << what;
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL) << what;
}

class ChallengeLookOnPage : public ::testing::Test {
protected:
    ArenaWorld arena;
};

TEST_F(ChallengeLookOnPage, LettersPageIsBuiltAsAsked) {
    auto* page = &arena.frame->open<gui::ChallengePage>(std::nullopt, 1, 0);
    pump(20);
    // Worked out from the real display, so the test holds on a screen of any size.
    const int width = gui::get_challenge_content_width(wxGetDisplaySize().GetWidth());
    EXPECT_EQ(page->content_width, width);
    EXPECT_EQ(page->GetBackgroundColour(), gui::CHALLENGE_BACKGROUND);

    wxWindow* card = page->title_text->GetParent();
    EXPECT_EQ(card->GetBackgroundColour(), gui::CHALLENGE_CARD);
    // The card is 96 wider than its content: on a 1920 display, 960 + 96 = 1056.
    EXPECT_EQ(card->GetMinSize().GetWidth(), width + 96);
    // Only a lower bound, as the layout may stretch the card beyond its minimum.
    EXPECT_GE(card->GetSize().GetWidth(), width + 96);

    EXPECT_EQ(to_utf8(page->title_text->GetLabel()), "تحدي الحروف");
    expect_font(page->title_text, 34, "title");
    EXPECT_EQ(page->title_text->GetForegroundColour(), gui::CHALLENGE_TEXT);
    wxStaticText* info = find_label(page, "المستوى المبتدئ | العربية | 3 دقائق");
    ASSERT_NE(info, nullptr);
    expect_font(info, 20, "information line");
    EXPECT_EQ(info->GetForegroundColour(), gui::CHALLENGE_MUTED_TEXT);

    EXPECT_EQ(page->prompt_panel->GetBackgroundColour(), gui::CHALLENGE_TARGET_BACKGROUND);
    EXPECT_EQ(page->prompt_panel->GetMinSize(), wxSize(width, 230));
    wxStaticText* caption = find_label(page->prompt_panel, "الحرف المطلوب");
    ASSERT_NE(caption, nullptr);
    expect_font(caption, 22, "item caption");
    expect_font(page->target_display, 76, "item text");
    // The item's panel is there from the start but stays blank until the round begins.
    EXPECT_TRUE(page->target_display->GetLabel().empty());

    EXPECT_EQ(to_utf8(page->input_label->GetLabel()), "منطقة الكتابة");
    expect_font(page->input_label, 22, "input caption");
    expect_font(page->txt, 30, "input field");
    EXPECT_EQ(page->txt->GetMinSize(), wxSize(width, 84));
    EXPECT_EQ(page->txt->GetForegroundColour(), wxColour(0, 0, 0));
    // Letters are judged as they are typed, so this field does not ask for Enter; the words page,
    // where Enter submits the answer, does.
    EXPECT_FALSE(page->txt->HasFlag(wxTE_PROCESS_ENTER));

    EXPECT_EQ(to_utf8(page->start_button->GetLabel()), "ابدأ التحدي");
    expect_font(page->start_button, 26, "start button");
    EXPECT_EQ(page->start_button->GetBackgroundColour(), wxColour(204, 251, 241));
    EXPECT_EQ(page->start_button->GetMinSize(), wxSize(280, 72));

    // Level 1 lasts 3 minutes, and the status box counts the same time in seconds: 3 × 60 = 180.
    EXPECT_EQ(to_utf8(page->remaining_time->GetLabel()), "المتبقي: 180 ثواني");
    EXPECT_EQ(to_utf8(page->correct_answers->GetLabel()), "الإجابات الصحيحة: 0");
    for (wxStaticText* status : {page->remaining_time, page->correct_answers}) {
        expect_font(status, 24, "status box");
        EXPECT_EQ(status->GetForegroundColour(), gui::CHALLENGE_STATUS_TEXT);
    }
    // The background belongs to the panel around each status text, so it is read from the parent.
    EXPECT_EQ(page->remaining_time->GetParent()->GetBackgroundColour(),
              gui::CHALLENGE_INFO_BACKGROUND);
    EXPECT_EQ(page->correct_answers->GetParent()->GetBackgroundColour(),
              gui::CHALLENGE_SUCCESS_BACKGROUND);
    // The two boxes share the row equally.
    EXPECT_EQ(page->remaining_time->GetParent()->GetSize().GetWidth(),
              page->correct_answers->GetParent()->GetSize().GetWidth());
    page->Destroy();
}

// Level 5 has no entry in the tables: the page shows the bare number as the level's name, falls
// back to 180 seconds and words the length in seconds, not minutes. The blank name passed in
// becomes the unnamed student's text.
TEST_F(ChallengeLookOnPage, WordsPageAndLevelsOutsideTheTables) {
    auto* page = &arena.frame->open<gui::WordsChallengePage>(1, 5, 1, "  ", false);
    pump(20);
    EXPECT_EQ(page->round.total(), 180);
    EXPECT_EQ(page->round.student_name(), "غير مسمى");
    EXPECT_TRUE(shows_text(page, "المستوى 5 | الإنجليزية | 180 ثانية"));
    EXPECT_EQ(to_utf8(page->remaining_time->GetLabel()), "المتبقي: 180 ثواني");
    EXPECT_TRUE(shows_text(page->prompt_panel, "الكلمة المطلوبة"));
    // Smaller than the 76 points of a single letter.
    EXPECT_EQ(page->target_display->GetFont().GetPointSize(), 58);
    EXPECT_TRUE(page->txt->HasFlag(wxTE_PROCESS_ENTER));
    page->Destroy();
}

}  // namespace
}  // namespace zerbavo::test

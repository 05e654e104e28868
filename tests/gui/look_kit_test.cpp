/*
 * Checks the sizes computed for the menus and the summary card from a display size passed in, so
 * the results don't depend on the machine's own screen.
 */
#include <gtest/gtest.h>

#include "gui/components.h"

namespace zerbavo::gui {
namespace {

struct DisplayCase {
    wxSize display;
    int menu_width, list_height;
    wxSize card;
};

// At 1024x768 the card is 160 narrower and 120 lower than the display; at 800x600 its minimum,
// 820x620, exceeds the display.
const DisplayCase displays[] = {
    {{1920, 1080}, 920, 390, {1120, 760}},
    {{1366, 768}, 920, 390, {1120, 648}},
    {{1280, 720}, 920, 360, {1120, 620}},
    {{1024, 768}, 832, 390, {864, 648}},
    {{800, 600}, 680, 320, {820, 620}},
    // Smaller than every minimum: the minimums hold.
    {{640, 480}, 680, 320, {820, 620}},
};

TEST(LookKit, SizesFollowTheDisplay) {
    for (const DisplayCase& c : displays) {
        SCOPED_TRACE(testing::Message() << c.display.x << "x" << c.display.y);
        EXPECT_EQ(menu_content_width(c.display), c.menu_width);
        EXPECT_EQ(menu_list_height(c.display), c.list_height);
        EXPECT_EQ(SummaryDialog::card_size(c.display), c.card);
    }
}

TEST(LookKit, ScaledDimensionWithoutMargin) {
    // No margin: the display only caps the base, within the bounds.
    EXPECT_EQ(scaled_dimension(wxSize(500, 300), 700, 100, 900), 500);
    // The axis picks which side caps the base: 300 here, where the call without one used the
    // width, 500.
    EXPECT_EQ(scaled_dimension(wxSize(500, 300), 700, 100, 900, Axis::height), 300);
    // The lower bound wins over the display: 300 is raised to 400.
    EXPECT_EQ(scaled_dimension(wxSize(500, 300), 700, 400, 900, Axis::height), 400);
    EXPECT_EQ(scaled_dimension(wxSize(5000, 300), 700, 100, 600), 600);
}

}  // namespace
}  // namespace zerbavo::gui

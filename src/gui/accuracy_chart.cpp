/*
 * Draws the accuracy of the rounds as an image, working on a bitmap in memory. The frame, grid and
 * titles come first, then one pass over the rows sorts each round into one of two series as a
 * point, and a last loop draws both series with their legend. Later strokes cover earlier ones, so
 * the data lies over the grid. Text is measured in the font set at that moment, so each font must
 * be chosen before the text it places.
 */
#include "gui/accuracy_chart.h"

#include <algorithm>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

#include "core/vocabulary.h"
#include "gui/components.h"
#include "gui/text.h"

namespace zerbavo::gui {

namespace {

const wxColour BACKGROUND(255, 255, 255);
const wxColour INK(20, 20, 20);
const wxColour GRID(200, 200, 200);
const wxColour LETTERS_COLOUR(0, 90, 180);
const wxColour WORDS_COLOUR(200, 80, 0);

// Room for the labels around the plot.
constexpr int LEFT = 80, RIGHT = 170, TOP = 150, BOTTOM = 150;

struct Series {
    const char* label;
    wxColour colour;
    std::vector<wxPoint> points;
};

// DrawText takes the left edge, so the measured width is taken off the right one.
void text_at_right(wxDC& dc, const wxString& text, int right, int y) {
    dc.DrawText(text, right - dc.GetTextExtent(text).x, y);
}

}  // namespace

wxImage accuracy_chart(std::span<const database::Acheivment> rows) {
    wxBitmap bitmap(CHART_WIDTH, CHART_HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(BACKGROUND));
    dc.Clear();
    dc.SetTextForeground(INK);

    // The plot runs from x 80 to 1430 and from y 150 to 850, which makes it 1350 wide and 700
    // high.
    const int plot_left = LEFT, plot_right = CHART_WIDTH - RIGHT;
    const int plot_top = TOP, plot_bottom = CHART_HEIGHT - BOTTOM;
    const int plot_width = plot_right - plot_left, plot_height = plot_bottom - plot_top;

    dc.SetFont(look_font(40, wxFONTWEIGHT_BOLD));
    const wxString title = to_wx("دقة الجولات عبر الوقت");
    dc.DrawText(title, (CHART_WIDTH - dc.GetTextExtent(title).x) / 2, 16);

    // The accuracy scale stands at the right, where a right-to-left reader starts.
    dc.SetFont(look_font(24, wxFONTWEIGHT_NORMAL));
    for (int percent = 0; percent <= 100; percent += 25) {
        // Pixel rows count downwards, so a higher percentage is taken off the bottom: 25% lies at
        // 850 - 175 = 675. Multiplying before dividing keeps the integer result from falling to 0.
        const int y = plot_bottom - plot_height * percent / 100;
        dc.SetPen(wxPen(GRID, 2));
        dc.DrawLine(plot_left, y, plot_right, y);
        const wxString label = wxString::Format("%d%%", percent);
        dc.DrawText(label, plot_right + 16, y - dc.GetTextExtent(label).y / 2);
    }
    dc.SetPen(wxPen(INK, 3));
    dc.DrawLine(plot_right, plot_top, plot_right, plot_bottom);
    dc.DrawLine(plot_left, plot_bottom, plot_right, plot_bottom);

    dc.SetFont(look_font(26, wxFONTWEIGHT_BOLD));
    text_at_right(dc, to_wx("الدقة"), CHART_WIDTH - 20, plot_top - 50);
    const wxString axis = to_wx("الجولات بترتيب لعبها: الأقدم على اليمين والأحدث على اليسار");
    dc.DrawText(axis, (CHART_WIDTH - dc.GetTextExtent(axis).x) / 2, plot_bottom + 60);

    Series letters{"تحدي الحروف", LETTERS_COLOUR, {}};
    Series words{"تحدي الكلمات", WORDS_COLOUR, {}};
    const auto& aliases = database::LETTERS_ALIASES;
    const std::size_t n = rows.size();
    // A single round stands in the middle, at x 755, which also avoids a division by n - 1 = 0.
    // With four rounds the second one lies at 1430 - 1350 * 1 / 3 = 980.
    for (std::size_t i = 0; i < n; ++i) {
        const auto& row = rows[i];
        // The first round at the right edge, the newest at the left.
        const int x = n == 1 ? plot_right - plot_width / 2
                             : plot_right - static_cast<int>(plot_width * i / (n - 1));
        // A round without a score is drawn at 0. The clamp works on 64 bits, before the cast, so
        // an extreme stored value cannot wrap into the range.
        const int percent = static_cast<int>(std::clamp<std::int64_t>(row.scores.value_or(0), 0, 100));
        const wxPoint point(x, plot_bottom - plot_height * percent / 100);
        // A name outside the letters aliases falls to the words series.
        const bool is_letters = std::find(std::begin(aliases), std::end(aliases), row.name) !=
                                std::end(aliases);
        (is_letters ? letters : words).points.push_back(point);
    }
    dc.SetFont(look_font(24, wxFONTWEIGHT_NORMAL));
    if (n == 0) {
        const wxString none = to_wx("لا توجد جولات بعد.");
        dc.DrawText(none, (CHART_WIDTH - dc.GetTextExtent(none).x) / 2, plot_top + plot_height / 2);
    } else {
        // Round numbers along the bottom: the first, the last and a few between.
        const std::size_t step = std::max<std::size_t>(1, (n + 7) / 8);
        for (std::size_t i = 0; i < n; i += step) {
            // Must stay the same formula as for the points, or the numbers drift from their
            // rounds.
            const int x = n == 1 ? plot_right - plot_width / 2
                                 : plot_right - static_cast<int>(plot_width * i / (n - 1));
            const wxString label = wxString::Format("%zu", i + 1);
            dc.DrawText(label, x - dc.GetTextExtent(label).x / 2, plot_bottom + 12);
        }
    }

    int legend_right = plot_right - 10;
    for (Series* series : {&letters, &words}) {
        dc.SetPen(wxPen(series->colour, 5));
        dc.SetBrush(wxBrush(series->colour));
        // A line needs two points; a lone round shows only as its dot. The line joins the rounds
        // of one series and passes over those of the other.
        if (series->points.size() > 1)
            dc.DrawLines(static_cast<int>(series->points.size()), series->points.data());
        for (const wxPoint& p : series->points) dc.DrawCircle(p, 7);
        // The legend, right to left: a swatch, then its name.
        dc.DrawRectangle(legend_right - 40, 100, 40, 24);
        const wxString name = to_wx(series->label);
        text_at_right(dc, name, legend_right - 52, 94);
        // Moves left past the swatch and its gap (40 + 12), the name and 60 more pixels. A series
        // without points still gets its legend entry.
        legend_right -= 52 + dc.GetTextExtent(name).x + 60;
    }
    // The bitmap must leave the drawing context before it is converted, as wxWidgets requires for
    // one still selected.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

}  // namespace zerbavo::gui

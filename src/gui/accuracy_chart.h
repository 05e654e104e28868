#pragma once
// The chart of the teachers' export: each round's accuracy in the order played, the letters and
// the words rounds as two lines, drawn right to left in large print with Arabic labels.

#include <span>

#include <wx/image.h>

#include "core/database/database.h"

namespace zerbavo::gui {

inline constexpr int CHART_WIDTH = 1600;
inline constexpr int CHART_HEIGHT = 1000;

// `rows` in id order; a chart with its frame and a line saying so when there are none.
wxImage accuracy_chart(std::span<const database::Acheivment> rows);

}  // namespace zerbavo::gui

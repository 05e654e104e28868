#include "core/database/database.h"
#include "core/stats.h"
#include "gui/main_gui.h"
#include "gui/stats_dialog.h"
#include "gui/text.h"

namespace zerbavo::gui {

void MainPanel::get_stats() {
    StatsDialog dialog(wxGetTopLevelParent(this), &MainPanel::build_stats_summary,
                       &MainPanel::reset_stats);
    dialog.ShowModal();
}

std::string MainPanel::build_stats_summary() {
    return stats::build_stats_summary(database::session());
}

void MainPanel::reset_stats(StatsDialog& dialog) {
    if (!ask_yes_no(&dialog, wxString::FromUTF8("هل تريد تصفير جميع الإحصائيات والنقاط الذهبية؟"),
                    wxString::FromUTF8("تأكيد تصفير الإحصائيات"))) {
        dialog.focus_report();
        return;
    }
    try {
        stats::reset_all(database::session());
    } catch (const database::StoreError& error) {
        show_error(&dialog, to_wx(error.what()));
        dialog.focus_report();
        return;
    }
    dialog.refresh_stats();
    dialog.refresh_champions();
    dialog.focus_report();
}

}  // namespace zerbavo::gui

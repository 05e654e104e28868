/*
 * Shows the statistics dialog and carries out its reset. get_stats gives the dialog a loader for
 * the summary and reset_stats as its reset handler. A reset is confirmed first, and whether
 * declined, failed or done, it ends with the focus back on the report.
 */
#include "core/database/database.h"
#include "core/stats.h"
#include "gui/main_gui.h"
#include "gui/stats_dialog.h"
#include "gui/text.h"

namespace zerbavo::gui {

void MainPanel::get_stats() {
    database::Session& session = host().services().session;
    StatsDialog dialog(
        wxGetTopLevelParent(this), session, host().services().presenters,
        [&session] { return stats::start_stats_summary(session); }, &MainPanel::reset_stats);
    dialog.ShowModal();
}

void MainPanel::reset_stats(StatsDialog& dialog) {
    if (!dialog.presenters.ask_yes_no(
            &dialog, wxString::FromUTF8("هل تريد تصفير جميع الإحصائيات والنقاط الذهبية؟"),
            wxString::FromUTF8("تأكيد تصفير الإحصائيات"))) {
        dialog.focus_report();
        return;
    }
    try {
        stats::reset_all(dialog.session);
    } catch (const database::StoreError& error) {
        dialog.presenters.show_error(&dialog, to_wx(error.what()));
        dialog.focus_report();
        return;
    }
    // Reached only once the store has been cleared, so a failed reset leaves the displayed figures
    // untouched.
    dialog.refresh_stats();
    dialog.refresh_champions();
    dialog.focus_report();
}

}  // namespace zerbavo::gui

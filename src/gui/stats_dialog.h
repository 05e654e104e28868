#pragma once
// The statistics dialog: the report on one page, the champions list with its view and filters
// on the other, and the reset and close buttons below.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "core/stats.h"
#include "gui/components.h"

namespace zerbavo::gui {

using stats::CHAMPION_VIEW_RECORDS;
using stats::CHAMPION_VIEW_STUDENTS;

class StatsDialog : public wxDialog {
public:
    // Starts the report, which may be built on other threads while the dialog is made (never
    // over the dialog's session, which the dialog reads meanwhile).
    using StatsBuilder = std::function<std::future<std::string>()>;
    using ResetHandler = std::function<void(StatsDialog&)>;

    // `documents` is where the teachers' export makes its folder; by default the user's
    // documents folder.
    StatsDialog(wxWindow* parent, database::Session& session, Presenters presenters,
                StatsBuilder stats_builder, ResetHandler reset_handler,
                std::filesystem::path documents = {});

    database::Session& session;
    const Presenters presenters;

    // The report, the hard letters page (which letters the learner confuses) and the progress
    // page (each student's newest letters rounds against the ones before), read again. The two
    // pages take theirs as soon as read; the report goes into its control when its page is
    // shown: it is megabytes at years of rounds, which the toolkit lays out line by line.
    void refresh_stats();
    // Whether the report read last has been read, and whether it is in its control.
    bool report_read() const;
    bool report_shown() const { return !report_.valid(); }
    // Whether the two pages hold what was read last.
    bool pages_shown() const { return !pages_.valid(); }
    void refresh_champions();
    // The rows of the current view and filters; sets the label that says what is shown.
    std::vector<database::ChampionRow> champion_rows();
    stats::ChampionFilters current_champion_filters() const;
    // The row an action applies to, read again by id; absent when there is none or it has gone.
    std::optional<database::Acheivment> selected_record();

    void onApplyChampionFilter(wxCommandEvent& event);
    void onClearChampionFilter(wxCommandEvent& event);
    void onChampionRightClick(wxDataViewEvent& event);
    void onChampionContextMenu(wxContextMenuEvent& event);
    void showChampionMenu();
    void onRenameChampion(wxCommandEvent& event);
    void onDeleteChampion(wxCommandEvent& event);
    void onReset(wxCommandEvent& event);
    // The teachers' export: the tables as CSV and the accuracy chart into a new folder, said
    // and shown in `export_label`; an error box when it cannot be done.
    void onExport(wxCommandEvent& event);

    // The report text when its page is shown; otherwise the list, so the focus never lands on
    // a control the user cannot see.
    void focus_report();

    StatsBuilder stats_builder;
    ResetHandler reset_handler;
    // List row -> id of the achievement row it shows; the empty line has none.
    std::map<int, std::int64_t> record_ids;
    int context_row = -1;

    wxNotebook* notebook = nullptr;
    wxPanel* details_page = nullptr;
    wxPanel* champions_page = nullptr;
    wxPanel* hard_letters_page = nullptr;
    wxTextCtrl* hard_letters_text = nullptr;
    wxButton* copy_hard_letters_button = nullptr;
    wxPanel* progress_page = nullptr;
    wxTextCtrl* progress_text = nullptr;
    wxButton* copy_progress_button = nullptr;
    wxTextCtrl* summary_text = nullptr;
    wxChoice* champion_view = nullptr;
    wxChoice* challenge_filter = nullptr;
    wxChoice* level_filter = nullptr;
    wxChoice* language_filter = nullptr;
    wxButton* apply_filter_button = nullptr;
    wxButton* clear_filter_button = nullptr;
    wxStaticText* champions_filter_label = nullptr;
    // A native list (a tree view under GTK), so a screen reader reads each row's text.
    wxDataViewListCtrl* champions_list = nullptr;
    wxButton* reset_button = nullptr;
    wxButton* export_button = nullptr;
    wxStaticText* export_label = nullptr;
    wxButton* close_button = nullptr;

    // The list rows' ids in the menu that showChampionMenu opens.
    static constexpr int RENAME_ITEM = wxID_HIGHEST + 1;
    static constexpr int DELETE_ITEM = wxID_HIGHEST + 2;

private:
    // One function builds each page; a new page is one more of these and one AddPage.
    wxPanel* build_details_page();
    wxPanel* build_champions_page();
    // A read-only text under `title` with a button that copies it.
    wxPanel* build_text_page(const char* title, wxTextCtrl*& text, wxButton*& copy);

    void apply_filter();
    std::filesystem::path documents_;
    // The report and the two pages beside it while they are read or wait for their page.
    std::future<std::string> report_;
    struct Pages {
        std::string hard_letters, progress;
    };
    std::future<Pages> pages_;
    std::future<Pages> start_pages();
    void show_report();
    void show_pages();
    // Looks for the pages being read while the dialog's loop runs.
    wxTimer pages_watch_{this};
    // Runs one change of the store: on failure the error box, on success the report and the list
    // again; the focus goes back to the list either way.
    void apply_change(const std::function<void()>& change);
    void on_list_key(wxKeyEvent& event);
    int first_selected_row() const;
    void select_row(int row);
};

}  // namespace zerbavo::gui

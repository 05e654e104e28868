/*
 * Shows a learner's results in a four-page dialog: a long report, a filterable list of champions,
 * and two texts on hard letters and progress. The slow texts are read through futures begun before
 * the window exists; a future that is still valid means its text has not been put in its control
 * yet, and taking the result makes it invalid. A timer or a page change moves finished texts into
 * place. Each list row maps to a record id, so an action finds its record by row, changes the
 * store through one common path, then reads the texts and the list again.
 */
#include "gui/stats_dialog.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <wx/button.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/textdlg.h>

#include "core/database/database.h"
#include "core/letter_practice.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/teacher_export.h"
#include "core/vocabulary.h"
#include "core/voice.h"
#include "gui/accuracy_chart.h"
#include "gui/components.h"
#include "gui/text.h"
#include "platform/gui/toolkit.h"

namespace zerbavo::gui {

namespace {

// Each title is used twice, as the tab's label and as the accessible name of the text on that
// page, so the two cannot drift apart.
constexpr const char* HARD_LETTERS_TITLE = "الحروف الصعبة";
constexpr const char* PROGRESS_TITLE = "التقدم عبر الوقت";

// The caret at the start, where a screen reader starts reading.
void show_from_start(wxTextCtrl* control, const std::string& text) {
    // ChangeValue, unlike SetValue, sends no text event, so filling a control does not look like
    // an edit.
    control->ChangeValue(to_wx(text));
    control->SetInsertionPoint(0);
}

// Indexed by column number together with stats::CHAMPION_COLUMNS, so it needs at least one width
// for each column there; a new column needs a new width.
constexpr int LIST_COLUMN_WIDTHS[] = {90, 260, 110, 190, 220, 150};

wxFont plain(int points) { return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_DEFAULT)); }

// A choice is named by what it chooses; the reader reads its current entry after the name.
wxChoice* create_filter_choice(wxWindow* parent, const char* name,
                               const std::vector<std::string>& entries) {
    wxArrayString labels;
    for (const auto& entry : entries) labels.Add(to_wx(entry));
    auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, labels);
    choice->SetFont(plain(16));
    at_least(choice, wxSize(160, 48));
    // The first entry is the starting choice, so `entries` must not be empty. For the three
    // filters that entry means "all".
    choice->SetSelection(0);
    set_accessible(choice, wxString::FromUTF8(name));
    return choice;
}

wxButton* create_filter_button(wxWindow* parent, const char* label) {
    auto* button = new wxButton(parent, wxID_ANY, wxString::FromUTF8(label));
    button->SetFont(plain(16));
    at_least(button, wxSize(160, 48));
    return button;
}

// The position in this list is later used as the level itself: "all" takes 0, so the entry at
// index 3 must be level 3. That holds as long as database::LEVELS counts up from 1 without gaps.
std::vector<std::string> level_entries() {
    std::vector<std::string> entries{"كل المستويات"};
    for (int level : database::LEVELS) entries.push_back(database::level_label(level));
    return entries;
}

// Here the position less one is the language, as "all" takes index 0: index 1 must be language 0,
// index 2 language 1. database::LANGUAGES has to keep that order.
std::vector<std::string> language_entries() {
    std::vector<std::string> entries{"كل اللغات"};
    for (int language : database::LANGUAGES) entries.push_back(database::language_label(language));
    return entries;
}

}  // namespace

// The base dialog is default-constructed and only made a window by Create below, which lets both
// reads start before any window work. The pages must be built before refresh_champions runs, since
// it reads the filter choices and fills the list.
StatsDialog::StatsDialog(wxWindow* parent, database::Session& results, Presenters boxes,
                         StatsBuilder stats_builder_, ResetHandler reset_handler_,
                         std::filesystem::path documents)
    : session(results),
      presenters(std::move(boxes)),
      stats_builder(std::move(stats_builder_)),
      reset_handler(std::move(reset_handler_)),
      documents_(std::move(documents)) {
    // Built while the dialog is: at years of rounds the sums and the history take longer than
    // every window here.
    report_ = stats_builder();
    // Uses `session`, so it can only run once the members above are set.
    pages_ = start_pages();
    if (documents_.empty())
        documents_ = paths::from_utf8(to_utf8(wxStandardPaths::Get().GetDocumentsDir()));
    Create(parent, wxID_ANY, wxString::FromUTF8("مؤشر جولات زيربافو"), wxDefaultPosition,
           wxGetDisplaySize(), wxDEFAULT_DIALOG_STYLE);
    // Before any child exists, as the main window does, so the dialog is right to left even
    // without the Arabic locale.
    SetLayoutDirection(wxLayout_RightToLeft);

    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(MENU_BACKGROUND);

    auto* heading = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("الإحصائيات"),
                                     wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER_HORIZONTAL);
    heading->SetFont(menu_title_font());
    heading->SetForegroundColour(MENU_TEXT);

    notebook = new wxNotebook(panel, wxID_ANY);
    notebook->SetMinSize(wxSize(scaled_dimension(1120, 820, 1120, Axis::width, 160),
                                scaled_dimension(760, 620, 760, Axis::height, 120)));
    // The builders make their panels as children of `notebook`, so it must exist by now. The
    // AddPage calls below fix the indices: 0 details, 1 champions, 2 hard letters, 3 progress.
    details_page = build_details_page();
    champions_page = build_champions_page();
    hard_letters_page =
        build_text_page(HARD_LETTERS_TITLE, hard_letters_text, copy_hard_letters_button);
    progress_page = build_text_page(PROGRESS_TITLE, progress_text, copy_progress_button);
    notebook->AddPage(details_page, wxString::FromUTF8("الإحصائيات التفصيلية"));
    notebook->AddPage(champions_page, wxString::FromUTF8("أبطال الكيبورد"));
    notebook->AddPage(hard_letters_page, wxString::FromUTF8(HARD_LETTERS_TITLE));
    notebook->AddPage(progress_page, wxString::FromUTF8(PROGRESS_TITLE));
    // The tab labels only: the pages, made already, keep their own. The system's small default
    // face may lack Arabic (Wine's does).
    notebook->SetFont(look_font(18, wxFONTWEIGHT_BOLD));
    platform::draw_tabs_natively(notebook);
    // Opens on the champions page. The page-change handlers are bound further down, so this
    // selection does not trigger show_pages, which would hold up the constructor until the texts
    // are read.
    notebook->SetSelection(1);
    set_accessible(notebook, heading->GetLabel());
    describe_dialog(this, heading->GetLabel(), heading);

    // Tab follows the order in which the buttons are created, not their order in the sizer, so
    // keep the two the same.
    reset_button =
        create_dialog_button(panel, wxID_ANY, wxString::FromUTF8("تصفير الإحصائيات"), {190, 60});
    reset_button->Bind(wxEVT_BUTTON, &StatsDialog::onReset, this);
    // Before the close button, so Tab meets the buttons in the order they stand.
    export_button =
        create_dialog_button(panel, wxID_ANY, wxString::FromUTF8("تصدير للمعلم"), {190, 60});
    export_button->Bind(wxEVT_BUTTON, &StatsDialog::onExport, this);
    // wxID_CANCEL: the button, Escape and the close box all end the dialog.
    close_button = create_dialog_button(panel, wxID_CANCEL, wxString::FromUTF8("إغلاق"), {190, 60});
    export_label = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, align_line_start());
    export_label->SetFont(plain(16));
    export_label->SetForegroundColour(MENU_TEXT);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(reset_button, 0, wxLEFT, 12);
    buttons->Add(export_button, 0, wxLEFT, 12);
    buttons->Add(close_button, 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(heading, 0, wxEXPAND | wxALL, 20);
    sizer->Add(notebook, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 28);
    sizer->Add(buttons, 0, align_line_start() | wxLEFT | wxRIGHT | wxBOTTOM, 24);
    sizer->Add(export_label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 24);
    panel->SetSizer(sizer);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);
    Layout();
    CentreOnParent();

    // Fills the list here in the constructor, straight from the session; only the report and the
    // two texts arrive later.
    refresh_champions();
    // The dialog goes on screen with its list while the texts are still read.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // A wait of zero seconds only asks whether the result is there, so the window stays
        // responsive. pages_shown comes first because waiting on an invalid future is undefined.
        if (!pages_shown() && pages_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            show_pages();
    });
    // Checks every 5 milliseconds until show_pages stops it. refresh_stats does not need it again,
    // as it puts the new texts in place itself.
    pages_watch_.Start(5);
    // A page is never shown without its text. Windows names the page being left while the
    // user changes pages, and the new one only once changed, before it is drawn.
    for (const auto type : {wxEVT_NOTEBOOK_PAGE_CHANGING, wxEVT_NOTEBOOK_PAGE_CHANGED})
        notebook->Bind(type, [this](wxBookCtrlEvent& event) {
            // Waits here if the texts are still being read. The handler runs for both events of
            // one page change, but the second call finds the future already taken and returns at
            // once.
            show_pages();
            // The selection can be wxNOT_FOUND, which is negative and would become a huge index
            // once cast. The report is loaded only when its own page is the one being opened.
            if (event.GetSelection() >= 0 &&
                notebook->GetPage(static_cast<std::size_t>(event.GetSelection())) == details_page)
                show_report();
            // Lets the notebook go on with its own handling of the page change.
            event.Skip();
        });
    // The page shown is the champions page: start where its content is.
    champions_list->SetFocus();
}

wxPanel* StatsDialog::build_details_page() {
    auto* page = new wxPanel(notebook);
    // The rich edit style matters on Windows, where a plain multi-line control holds only about 64
    // KB of text.
    summary_text = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_WORDWRAP);
    summary_text->SetFont(plain(24));
    summary_text->SetForegroundColour(MENU_TEXT);
    summary_text->SetBackgroundColour(SUMMARY_TEXT_BACKGROUND);
    set_accessible(summary_text, wxString::FromUTF8("الإحصائيات التفصيلية"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(summary_text, 1, wxEXPAND | wxALL, 16);
    page->SetSizer(sizer);
    return page;
}

// `text` and `copy` are references to the dialog's own pointers, which this fills in for the
// caller. The accessible name of the text is `title`; the tab label is added separately by the
// constructor.
wxPanel* StatsDialog::build_text_page(const char* title, wxTextCtrl*& text, wxButton*& copy) {
    auto* page = new wxPanel(notebook);
    text = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_WORDWRAP);
    text->SetFont(plain(24));
    text->SetForegroundColour(MENU_TEXT);
    text->SetBackgroundColour(SUMMARY_TEXT_BACKGROUND);
    set_accessible(text, wxString::FromUTF8(title));
    copy = create_dialog_button(page, wxID_ANY, wxString::FromUTF8("نسخ"), {150, 60});
    // Captures the pointer by value, so it stays good after the reference parameter is gone. It
    // must therefore be bound after `text` is assigned.
    copy->Bind(wxEVT_BUTTON, [text](wxCommandEvent&) {
        copy_text(text->GetValue());
        // Takes the focus off the button and back to the text that was copied.
        text->SetFocus();
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 1, wxEXPAND | wxALL, 16);
    sizer->Add(copy, 0, align_line_start() | wxLEFT | wxRIGHT | wxBOTTOM, 16);
    page->SetSizer(sizer);
    return page;
}

wxPanel* StatsDialog::build_champions_page() {
    auto* page = new wxPanel(notebook);
    // The index of the chosen entry is passed to stats::champion_rows as the view, so the order of
    // these two entries carries meaning.
    champion_view = create_filter_choice(page, "عرض الأبطال", {"أفضل الأبطال", "أبطال كل مستوى"});
    // A new view takes effect at once, while the three filters have no handler of their own and
    // wait for the apply button. Changing the view also picks up whatever the filters show at that
    // moment.
    champion_view->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        apply_filter();
        event.Skip();
    });
    // The canonical names serve as both label and value: current_champion_filters hands the chosen
    // entry's text back as the challenge to look for.
    std::vector<std::string> challenges{"كل التحديات"};
    for (const auto& challenge : database::CHALLENGE_NAME_ALIASES)
        challenges.emplace_back(challenge.canonical);
    challenge_filter = create_filter_choice(page, "التحدي", challenges);
    level_filter = create_filter_choice(page, "المستوى", level_entries());
    language_filter = create_filter_choice(page, "اللغة", language_entries());
    apply_filter_button = create_filter_button(page, "تطبيق الفلتر");
    apply_filter_button->Bind(wxEVT_BUTTON, &StatsDialog::onApplyChampionFilter, this);
    clear_filter_button = create_filter_button(page, "عرض الكل");
    clear_filter_button->Bind(wxEVT_BUTTON, &StatsDialog::onClearChampionFilter, this);

    auto* view_row = new wxBoxSizer(wxHORIZONTAL);
    view_row->Add(champion_view);
    auto* filter_row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control :
         {static_cast<wxWindow*>(challenge_filter), static_cast<wxWindow*>(level_filter),
          static_cast<wxWindow*>(language_filter), static_cast<wxWindow*>(apply_filter_button)})
        filter_row->Add(control, 0, wxLEFT, 10);
    filter_row->Add(clear_filter_button);
    auto* filters = new wxBoxSizer(wxVERTICAL);
    filters->Add(view_row, 0, align_line_start() | wxBOTTOM, 10);
    filters->Add(filter_row, 0, align_line_start());

    champions_filter_label = new wxStaticText(page, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                              wxDefaultSize, align_line_start());
    champions_filter_label->SetFont(plain(16));
    champions_filter_label->SetForegroundColour(MENU_TEXT);

    champions_list = new wxDataViewListCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                            wxDV_SINGLE | wxDV_ROW_LINES);
    champions_list->SetFont(plain(18));
    champions_list->SetForegroundColour(MENU_TEXT);
    champions_list->SetBackgroundColour(SUMMARY_TEXT_BACKGROUND);
    for (std::size_t i = 0; i < stats::CHAMPION_COLUMNS.size(); ++i)
        champions_list->AppendTextColumn(to_wx(stats::CHAMPION_COLUMNS[i]), wxDATAVIEW_CELL_INERT,
                                         LIST_COLUMN_WIDTHS[i]);
    champions_list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) {
        // Remembers the activated row so that the rename, which runs later, applies to it through
        // selected_record. An item without a row leaves the earlier value alone.
        const int row = champions_list->ItemToRow(event.GetItem());
        if (row >= 0) context_row = row;
        // After the Enter that activated the row is done with: on Windows the box's own loop
        // would get its character and close at once.
        CallAfter([this] {
            // The rename handler ignores its event, so an empty one is enough to call it directly.
            wxCommandEvent ignored;
            onRenameChampion(ignored);
        });
    });
    // Two events lead to the menu: this one for a click on the list's items, and the general
    // context menu event below for the keyboard.
    champions_list->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &StatsDialog::onChampionRightClick,
                         this);
    champions_list->Bind(wxEVT_CONTEXT_MENU, &StatsDialog::onChampionContextMenu, this);
    // The menu key and Shift+F10 reach the list's own window (the tree view), not the control.
    champions_list->GetMainWindow()->Bind(wxEVT_CHAR_HOOK, &StatsDialog::on_list_key, this);
    champions_list->Bind(wxEVT_CHAR_HOOK, &StatsDialog::on_list_key, this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(filters, 0, align_line_start() | wxALL, 16);
    sizer->Add(champions_filter_label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 16);
    sizer->Add(champions_list, 1, wxEXPAND | wxALL, 16);
    page->SetSizer(sizer);
    return page;
}

// The task captures nothing and works only on the `reader` session it is given, so it touches
// neither the dialog nor the dialog's session.
std::future<StatsDialog::Pages> StatsDialog::start_pages() {
    return stats::start_reading(session, [](database::Session& reader) {
        // A page that cannot be read says so in its place.
        Pages pages;
        // Each text has its own try block, so a store error in one leaves the other readable.
        try {
            pages.hard_letters = letter_practice::hard_letters_report(
                reader.select_letter_answers(letter_practice::RECENT_ROUNDS));
        } catch (const database::StoreError& error) {
            pages.hard_letters = error.what();
        }
        try {
            pages.progress = progress::progress_report(reader);
        } catch (const database::StoreError& error) {
            pages.progress = error.what();
        }
        return pages;
    });
}

// The shown case is tested first because a report that has been taken leaves an invalid future,
// which must not be waited on. Otherwise this only polls and never blocks.
bool StatsDialog::report_read() const {
    return report_shown() || report_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Moves the two texts into their controls once for each read. It blocks until the read is
// finished, so the timer calls it only when the result is ready, while page changes and
// refresh_stats accept the wait.
void StatsDialog::show_pages() {
    if (pages_shown()) return;
    pages_watch_.Stop();
    Pages shown;
    try {
        // The exchange empties `pages_` before get can throw, so a failed read also counts as
        // shown and is not tried again. Both pages then carry the error text.
        shown = std::exchange(pages_, {}).get();
    } catch (const database::StoreError& error) {
        shown = {error.what(), error.what()};
    }
    show_from_start(hard_letters_text, shown.hard_letters);
    show_from_start(progress_text, shown.progress);
}

// Loads the report the first time its page opens after a read, waiting if it is not finished.
// After a failure the future is gone too, so the error box appears once and the control keeps its
// earlier text.
void StatsDialog::show_report() {
    if (report_shown()) return;
    try {
        // Megabytes at years of rounds.
        platform::set_long_text(summary_text, std::exchange(report_, {}).get());
    } catch (const database::StoreError& error) {
        presenters.show_error(this, to_wx(error.what()));
    }
}

// Replaces both futures with new reads, then waits for the two short texts. With another page in
// front the new report stays in `report_`, and show_report loads it when the details page is
// opened.
void StatsDialog::refresh_stats() {
    report_ = stats_builder();
    pages_ = start_pages();
    show_pages();
    if (notebook->GetCurrentPage() != details_page) return;
    // The page shown: at once, and a failure to read is the caller's, as the change's own.
    platform::set_long_text(summary_text, std::exchange(report_, {}).get());
}

// Rebuilds the list from the store. The row map and `context_row` are cleared along with the rows,
// as old row numbers would otherwise point at the wrong records.
void StatsDialog::refresh_champions() {
    champions_list->DeleteAllItems();
    record_ids.clear();
    context_row = -1;
    const auto rows = champion_rows();
    wxVector<wxVariant> line(stats::CHAMPION_COLUMNS.size());
    // The placeholder line gets no entry in `record_ids`, so selected_record finds nothing for it
    // and neither the menu nor a rename can start from it.
    if (rows.empty()) {
        line[0] = to_wx(database::NONE_LABEL);
        line[1] = to_wx(stats::EMPTY_LIST_TEXT);
        for (std::size_t i = 2; i < line.size(); ++i) line[i] = wxString();
        champions_list->AppendItem(line);
    }
    // Rows count from 0 in the map but from 1 in the columns: the first record is passed as 1 and
    // stored under key 0. The increment comes last, so both use the same row.
    int position = 0;
    for (const auto& row : rows) {
        const auto columns = stats::champion_columns(row, position + 1);
        for (std::size_t i = 0; i < columns.size(); ++i) line[i] = to_wx(columns[i]);
        champions_list->AppendItem(line);
        record_ids[position++] = row.record.id;
    }
    for (unsigned i = 0; i < champions_list->GetColumnCount(); ++i)
        champions_list->GetColumn(i)->SetWidth(LIST_COLUMN_WIDTHS[i]);
}

std::vector<database::ChampionRow> StatsDialog::champion_rows() {
    auto list =
        stats::champion_rows(session, champion_view->GetSelection(), current_champion_filters());
    champions_filter_label->SetLabel(to_wx(list.label));
    // The list is read under what it shows.
    set_accessible(champions_list, champions_filter_label->GetLabel());
    champions_filter_label->GetParent()->Layout();
    // A member of a local object is not moved implicitly on return, so without std::move the rows
    // would be copied.
    return std::move(list.rows);
}

// Index 0 ("all") and wxNOT_FOUND both leave a field unset, since only values above 0 count. Level
// index 3 gives level 3, while language index 1 gives language 0.
stats::ChampionFilters StatsDialog::current_champion_filters() const {
    stats::ChampionFilters filters;
    if (const int challenge = challenge_filter->GetSelection(); challenge > 0)
        filters.challenge_name = to_utf8(challenge_filter->GetString(challenge));
    if (const int level = level_filter->GetSelection(); level > 0) filters.level = level;
    if (const int language = language_filter->GetSelection(); language > 0)
        filters.language = language - 1;
    return filters;
}

int StatsDialog::first_selected_row() const {
    return champions_list->GetSelectedRow();  // wxNOT_FOUND is -1
}

void StatsDialog::select_row(int row) {
    // The cursor too: Enter and the arrows go from the row the user sees selected.
    const wxDataViewItem item = champions_list->RowToItem(row);
    champions_list->SetCurrentItem(item);
    champions_list->Select(item);
    champions_list->EnsureVisible(item);
}

// The row set by a menu or an activation wins over the list's selection, which is used when
// `context_row` is -1. The record is fetched by id each time, so it shows the store as it is now.
std::optional<database::Acheivment> StatsDialog::selected_record() {
    const int row = context_row >= 0 ? context_row : first_selected_row();
    const auto id = record_ids.find(row);
    if (id == record_ids.end()) return std::nullopt;
    return session.find_acheivment(id->second);
}

// Shared by the view choice and both filter buttons; the focus ends in the list, where the new
// rows are.
void StatsDialog::apply_filter() {
    refresh_champions();
    champions_list->SetFocus();
}

void StatsDialog::onApplyChampionFilter(wxCommandEvent&) { apply_filter(); }

void StatsDialog::onClearChampionFilter(wxCommandEvent&) {
    // Setting a selection from code sends no choice event, so the list has to be refreshed
    // explicitly afterwards. The view choice is left as it is.
    for (wxChoice* filter : {challenge_filter, level_filter, language_filter})
        filter->SetSelection(0);
    apply_filter();
}

void StatsDialog::onChampionRightClick(wxDataViewEvent& event) {
    // A click on empty space gives -1, and the menu then applies to the row already selected, if
    // there is one.
    context_row = event.GetItem().IsOk() ? champions_list->ItemToRow(event.GetItem()) : -1;
    if (context_row >= 0) select_row(context_row);
    showChampionMenu();
}

void StatsDialog::onChampionContextMenu(wxContextMenuEvent& event) {
    // A mouse click comes with its position and is handled as a right click on its item.
    if (event.GetPosition() != wxDefaultPosition) return;
    // With nothing selected, the keyboard menu takes the first record. When the list holds only
    // its placeholder line, `record_ids` is empty, no row is chosen and showChampionMenu opens
    // nothing.
    int row = first_selected_row();
    if (row < 0 && !record_ids.empty()) {
        row = 0;
        select_row(row);
    }
    context_row = row;
    showChampionMenu();
}

void StatsDialog::on_list_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_MENU || key == WXK_WINDOWS_MENU || (key == WXK_F10 && event.ShiftDown())) {
        // After the key is done with, as the menu runs a loop of its own.
        CallAfter([this] {
            // An event made without a position carries wxDefaultPosition, which is how
            // onChampionContextMenu tells the keyboard from the mouse.
            wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, champions_list->GetId());
            menu.SetEventObject(champions_list);
            onChampionContextMenu(menu);
        });
        // Returning without Skip uses up the key, so it is not handled a second time further
        // along.
        return;
    }
    // Arrows, Enter and the other keys go on to the list as usual.
    event.Skip();
}

void StatsDialog::showChampionMenu() {
    // Also covers a record deleted since the list was filled, as the lookup goes to the store.
    if (!selected_record()) return;
    wxMenu menu;
    menu.Append(RENAME_ITEM, wxString::FromUTF8("تغيير الاسم"));
    menu.Append(DELETE_ITEM, wxString::FromUTF8("حذف صاحب الإنجاز"));
    menu.Bind(wxEVT_MENU, &StatsDialog::onRenameChampion, this, RENAME_ITEM);
    menu.Bind(wxEVT_MENU, &StatsDialog::onDeleteChampion, this, DELETE_ITEM);
    // Returns only once the menu is closed, so the menu can live on the stack.
    champions_list->PopupMenu(&menu);
}

// Keeps its own copy of the record, so the id used after the dialog closes is the one the user
// started from, even if the selection has changed.
void StatsDialog::onRenameChampion(wxCommandEvent&) {
    const auto record = selected_record();
    if (!record) return;
    const wxString prompt = wxString::FromUTF8("اكتب الاسم الصحيح لصاحب الإنجاز:");
    wxTextEntryDialog entry(this, prompt, wxString::FromUTF8("تغيير الاسم"),
                            to_wx(record->student_name.value_or("")));
    // A dialog to the reader, its field named by the prompt above it.
    describe_dialog(&entry, prompt);
    // The standard text dialog gives no access to its field, so it is looked for among the direct
    // children by type.
    for (wxWindow* child : entry.GetChildren())
        if (auto* field = dynamic_cast<wxTextCtrl*>(child)) set_accessible(field, prompt);
    if (entry.ShowModal() != wxID_OK) {
        champions_list->SetFocus();
        return;
    }
    const std::string entered = to_utf8(entry.GetValue());
    // Capturing by reference is sound because apply_change runs the function before it returns.
    apply_change([&] { stats::rename_champion(session, record->id, entered); });
}

void StatsDialog::onDeleteChampion(wxCommandEvent&) {
    const auto record = selected_record();
    if (!record) return;
    const std::string question =
        "هل تريد حذف إنجاز " + stats::holder_name(record->student_name) + " من قائمة الأبطال؟";
    // Any answer but yes leaves the store alone and puts the focus back in the list.
    if (!presenters.ask_yes_no(this, to_wx(question),
                               wxString::FromUTF8("تأكيد حذف صاحب الإنجاز"))) {
        champions_list->SetFocus();
        return;
    }
    apply_change([&] { stats::delete_champion(session, record->id); });
}

// Order matters here: the row is noted first, since refresh_champions resets `context_row` to -1.
// A store error from the change itself skips both refreshes and leaves the list as it was.
void StatsDialog::apply_change(const std::function<void()>& change) {
    // The list is filled anew; the user stays at the same place in it (the generic list on
    // Windows would keep no row, and the arrows would go nowhere).
    const int row = context_row >= 0 ? context_row : first_selected_row();
    try {
        change();
        refresh_stats();
        refresh_champions();
        // Keeps the position, not the record. After deleting row 4, the last of five, four ids
        // remain and min(4, 3) selects row 3; after deleting row 2, the record that followed it is
        // selected.
        if (row >= 0 && !record_ids.empty())
            select_row(std::min(row, static_cast<int>(record_ids.size()) - 1));
    } catch (const database::StoreError& error) {
        presenters.show_error(this, to_wx(error.what()));
    }
    champions_list->SetFocus();
}

// The last branch takes the champions page, which is the only page without a text control.
void StatsDialog::focus_report() {
    if (notebook->GetCurrentPage() == details_page)
        summary_text->SetFocus();
    else if (notebook->GetCurrentPage() == hard_letters_page)
        hard_letters_text->SetFocus();
    else if (notebook->GetCurrentPage() == progress_page)
        progress_text->SetFocus();
    else
        champions_list->SetFocus();
}

void StatsDialog::onReset(wxCommandEvent&) {
    // The handler may be empty, and calling an empty std::function throws. It receives the dialog
    // because the reset itself is done outside, leaving the handler to refresh what is shown.
    if (reset_handler) reset_handler(*this);
}

void StatsDialog::onExport(wxCommandEvent&) {
    // Tables first, chart second: the export makes the folder that the chart is saved into. Both
    // kinds of error end in the same box.
    try {
        const auto folder = teacher_export::export_tables(session, documents_);
        const wxImage chart = accuracy_chart(session.select());
        // PNG files can only be saved once a handler is registered. The check avoids adding a
        // second one on a later export; wxImage takes ownership of the handler.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        const auto chart_file = folder / paths::from_utf8(teacher_export::CHART_FILE);
        // The folder is new: nothing of the user's is there to be replaced.
        if (!chart.SaveFile(to_wx(paths::to_utf8(chart_file)), wxBITMAP_TYPE_PNG))
            throw teacher_export::ExportError("تعذر حفظ الرسم البياني في " +
                                              paths::shown(folder) + ".");
        const std::string done = teacher_export::done_message(folder);
        export_label->SetLabel(to_wx(done));
        // Wrap breaks the label's present text, so it must follow SetLabel. The 48 is the sizer's
        // border of 24 on each side: a panel 1000 wide leaves 952 for the text.
        export_label->Wrap(export_label->GetParent()->GetClientSize().x - 48);
        export_label->GetParent()->Layout();
        // Speaks the original message, not the label's text, which may now contain line breaks.
        voice::output().speak(done);
    } catch (const teacher_export::ExportError& error) {
        presenters.show_error(this, to_wx(error.what()));
    } catch (const database::StoreError& error) {
        presenters.show_error(this, to_wx(error.what()));
    }
    // Reached after success and after a reported error alike, so the keyboard user stays on the
    // button.
    export_button->SetFocus();
}

}  // namespace zerbavo::gui

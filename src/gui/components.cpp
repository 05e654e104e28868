#include "gui/components.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/display.h>

#include "gui/main_gui.h"

namespace zerbavo::gui {

int scaled_dimension(wxSize display, int base, int minimum, int maximum, Axis axis, int margin) {
    int available = axis == Axis::width ? display.GetWidth() : display.GetHeight();
    if (margin != 0) available = std::max(minimum, available - margin);
    return std::min(maximum, std::max(minimum, std::min(base, available)));
}

int scaled_dimension(int base, int minimum, int maximum, Axis axis, int margin) {
    return scaled_dimension(wxGetDisplaySize(), base, minimum, maximum, axis, margin);
}

int menu_content_width(wxSize display) {
    return scaled_dimension(display, MENU_WIDTH, 680, MENU_WIDTH, Axis::width, 192);
}
int menu_content_width() { return menu_content_width(wxGetDisplaySize()); }

int menu_list_height(wxSize display) {
    return scaled_dimension(display, MENU_HEIGHT, 320, MENU_HEIGHT, Axis::height, 360);
}
int menu_list_height() { return menu_list_height(wxGetDisplaySize()); }

namespace {
wxFont font(int points, wxFontWeight weight) {
    return wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, weight);
}
}  // namespace

wxFont menu_title_font() { return font(30, wxFONTWEIGHT_BOLD); }
wxFont menu_item_font() { return font(26, wxFONTWEIGHT_NORMAL); }
wxFont menu_hint_font() { return font(16, wxFONTWEIGHT_NORMAL); }

wxStaticText* create_menu_title(wxWindow* parent, const wxString& label) {
    auto* title = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTER_HORIZONTAL);
    title->SetFont(menu_title_font());
    title->SetForegroundColour(MENU_TEXT);
    title->Wrap(menu_content_width());
    return title;
}

wxListBox* create_menu_listbox(wxWindow* parent) {
    auto* list = new wxListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxLB_SINGLE | wxLB_NEEDED_SB);
    list->SetFont(menu_item_font());
    list->SetForegroundColour(MENU_TEXT);
    list->SetBackgroundColour(MENU_LIST_BACKGROUND);
    list->SetMinSize(wxSize(menu_content_width(), menu_list_height()));
    return list;
}

wxSizer* build_centered_menu_sizer(wxWindow* panel, wxWindow* title, wxWindow* listbox) {
    panel->SetBackgroundColour(MENU_BACKGROUND);

    // Under a right-to-left GTK an unaligned label drifts to the left: align it explicitly.
    auto* hint = new wxStaticText(panel, wxID_ANY, MENU_HINT, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTER_HORIZONTAL);
    hint->SetFont(menu_hint_font());
    hint->SetForegroundColour(MENU_MUTED_TEXT);

    auto* header = new wxBoxSizer(wxVERTICAL);
    header->Add(title, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);
    header->Add(hint, 0, wxALIGN_CENTER_HORIZONTAL);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(header, 0, wxEXPAND | wxBOTTOM, 30);
    content->Add(listbox, 0, wxEXPAND);

    auto* page = new wxBoxSizer(wxVERTICAL);
    page->AddStretchSpacer(1);
    page->Add(content, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 40);
    page->AddStretchSpacer(1);
    return page;
}

BaseDialog::BaseDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name) {
    Centre();
}

BasePanel::BasePanel(wxWindow* parent) : wxPanel(parent) {
    // Through the pointer to the virtual, so a page's own override receives the key.
    Bind(wxEVT_CHAR_HOOK, &BasePanel::onHook, this);
}

void BasePanel::layout() {
    if (wxSizer* pages = GetParent()->GetSizer()) pages->Add(this, 1, wxEXPAND);
    Layout();
    GetParent()->Layout();
}

void BasePanel::onHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && has_back) {
        back();
        return;
    }
    event.Skip();
}

void BasePanel::back() {
    Hide();
    if (auto* frame = dynamic_cast<MainWindow*>(GetParent())) {
        frame->panels.erase(1);
        if (auto main = frame->panels.find(0); main != frame->panels.end()) {
            main->second->Show();
            frame->Layout();
            main->second->SetFocus();
        }
    }
    dispose();
}

void BasePanel::dispose() {
    Hide();
    GetParent()->Layout();
    if (!wxTheApp->IsScheduledForDestruction(this)) wxTheApp->ScheduleForDestruction(this);
}

}  // namespace zerbavo::gui

// The floor under what the program must do at start-up, whatever its code: a frame like the
// bare one that also sets the Arabic locale, loads the audio libraries beside the window (the
// start-up clip needs them), carries the program's menu bar, shows one Arabic title and a list
// of four Arabic items in the menu fonts, and loads libcurl once the window is up (the silent
// update check needs it). The libraries are loaded by the program's own platform code.

#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/audio_library.h"
#include "platform/network.h"

class RequiredFloorApp : public wxApp {
public:
    bool OnInit() override {
        locale_ = std::make_unique<wxLocale>();
        {
            wxLogNull quiet;
            locale_->Init(wxLANGUAGE_ARABIC);
        }
        std::thread([] { zerbavo::platform::audio_library(); }).detach();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "floor");  // the toolkit owns it
        frame->SetLayoutDirection(wxLayout_RightToLeft);
        frame->SetSize(wxGetDisplaySize());
        auto* program = new wxMenu;
        program->Append(wxID_ANY, wxString::FromUTF8("خروج\tctrl+w"));
        auto* contact = new wxMenu;
        contact->Append(wxID_ANY, wxString::FromUTF8("البريد الالكتروني"));
        contact->Append(wxID_ANY, "Twitter");
        auto* help = new wxMenu;
        help->AppendSubMenu(contact, wxString::FromUTF8("تواصل مع المطور"));
        help->Append(wxID_ANY, wxString::FromUTF8("البحث عن تحديث"));
        help->Append(wxID_ANY, wxString::FromUTF8("حول البرنامج"));
        auto* bar = new wxMenuBar;
        bar->Append(program, wxString::FromUTF8("القائمة الرئيسية"));
        bar->Append(help, wxString::FromUTF8("مساعدة"));
        frame->SetMenuBar(bar);
        auto* panel = new wxPanel(frame);
        auto* title = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8("القائمة الرئيسية"));
        title->SetFont(wxFontInfo(30).Bold());
        auto* list = new wxListBox(panel, wxID_ANY);
        list->SetFont(wxFontInfo(26));
        for (const char* item : {"النظام التعليمي", "التحديات", "الإحصائيات", "خروج"})
            list->Append(wxString::FromUTF8(item));
        list->SetSelection(0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(title, 0, wxALIGN_CENTER_HORIZONTAL);
        column->Add(list, 1, wxEXPAND);
        panel->SetSizer(column);
        auto* page = new wxBoxSizer(wxVERTICAL);
        page->Add(panel, 1, wxEXPAND);
        frame->SetSizer(page);
        frame->Show();
        CallAfter([] { std::thread([] { zerbavo::platform::curl_calls(); }).detach(); });
        return true;
    }

private:
    std::unique_ptr<wxLocale> locale_;
};

wxIMPLEMENT_APP(RequiredFloorApp);

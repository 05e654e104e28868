#pragma once
// The update flow's modal boxes and download dialog, answered as a test says.

#include <functional>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "gui/main_gui.h"
#include "gui/text.h"

namespace zerbavo::gui {

// A message box as the user met it.
struct Box {
    std::string text;
    std::string title;
    long style;
    wxWindow* parent;
};

// Answers every modal box of the flow as the test says and keeps what it showed; the download
// dialog runs for real while `during_download` is called every few milliseconds.
class ModalScript : public wxModalDialogHook {
public:
    ModalScript() {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (current && during_download) during_download(*current);
        });
        Register();
    }
    ~ModalScript() override { Unregister(); }

    int Enter(wxDialog* dialog) override {
        if (auto* download = dynamic_cast<UpdateDownloadDialog*>(dialog)) {
            dialogs.push_back(download);
            if (on_dialog) on_dialog(*download);
            current = download;
            timer.Start(10);
            return wxID_NONE;
        }
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_NONE;
        boxes.push_back({to_utf8(box->GetMessage()), to_utf8(box->GetTitle()),
                         box->GetMessageDialogStyle(), box->GetParent()});
        if (box->GetMessageDialogStyle() & wxYES_NO) return answer;
        return wxID_OK;
    }
    void Exit(wxDialog* dialog) override {
        if (dynamic_cast<UpdateDownloadDialog*>(dialog)) {
            timer.Stop();
            current = nullptr;
            results.push_back(dialog->GetReturnCode());
        }
    }

    int answer = wxID_YES;
    std::function<void(UpdateDownloadDialog&)> on_dialog;
    std::function<void(UpdateDownloadDialog&)> during_download;
    std::vector<Box> boxes;
    std::vector<UpdateDownloadDialog*> dialogs;
    std::vector<int> results;
    UpdateDownloadDialog* current = nullptr;
    wxTimer timer;
};

}  // namespace zerbavo::gui

#pragma once
// The dialogs that frame a challenge round: the start dialog (level, language, name) and the
// new-record dialog that asks who set a record.

#include <cstdint>
#include <optional>
#include <string>

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "gui/components.h"

namespace zerbavo::gui {

// Both dialogs pre-fill and update `last_name`, the name last typed into either this run.
class StartChallengeDialog : public BaseDialog {
public:
    StartChallengeDialog(wxWindow* parent, std::string& last_name,
                         const std::string& challenge_name, bool languages = true);

    int language = 0;
    std::string student_name;
    bool student_name_specified = false;
    int level = 0;  // set when the user starts

    wxChoice* level_choice = nullptr;
    wxChoice* language_box = nullptr;  // only when languages are offered
    wxTextCtrl* student_name_text = nullptr;

    void onStart();

private:
    // The choice's voice-over each time it takes the focus.
    void on_focus(const wxChoice* choice);
    void onMove(wxCommandEvent& event);
    void onChoiceKey(wxKeyEvent& event);

    std::string& last_name_;
};

class StudentNameDialog : public BaseDialog {
public:
    StudentNameDialog(wxWindow* parent, std::string& last_name, const std::string& challenge_name,
                      int new_record, std::optional<std::string> previous_holder = std::nullopt,
                      std::optional<std::int64_t> previous_record = std::nullopt,
                      const std::string& initial_name = {});

    std::string student_name;
    wxTextCtrl* name_text = nullptr;
    // What the dialog says, also read to the user when it opens.
    wxString message;

    void onSave();

private:
    std::string& last_name_;
};

// The message of the new-record dialog.
std::string new_record_message(const std::string& challenge_name, int new_record,
                               const std::optional<std::string>& previous_holder,
                               std::optional<std::int64_t> previous_record);

}  // namespace zerbavo::gui

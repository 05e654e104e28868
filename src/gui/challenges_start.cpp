/*
 * Asks for a round's settings in a modal dialog, then opens the page that fits the challenge and
 * gives it the focus. A cancelled dialog ends the method before a page is opened, so the menu
 * stays as it was.
 */
#include "gui/challenges.h"

#include <optional>

#include "gui/challenge_page.h"
#include "gui/dialogs.h"
#include "gui/services.h"
#include "gui/text.h"

namespace zerbavo::gui {

void ChallengesPage::start_challenge(const exercise::Kind& kind, const wxString& label) {
    wxWindow* window = GetParent();
    int level = 1;
    int language = 0;
    std::string student_name;
    bool student_name_specified = false;
    {
        StartChallengeDialog dialog(window, host().services().last_name, to_utf8(label), true);
        if (dialog.ShowModal() != wxID_OK) return;
        // The settings are copied out because the dialog is destroyed at the end of this block,
        // before the new page is built.
        level = dialog.level;
        language = dialog.language;
        student_name = dialog.student_name;
        student_name_specified = dialog.student_name_specified;
    }
    // Points at whichever page type is opened, just for the shared SetFocus below.
    BaseChallengePage* page = nullptr;
    // The two first challenges have pages of their own (the words page spells with F1).
    if (kind.name == "words")
        page = &host().open<WordsChallengePage>(1, level, language, student_name,
                                                student_name_specified);
    else if (kind.name == "letters")
        page = &host().open<ChallengePage>(std::nullopt, level, language, student_name,
                                           student_name_specified);
    else
        page = &host().open<ArenaChallengePage>(kind, std::nullopt, level, language,
                                                student_name, student_name_specified);
    page->SetFocus();
}

}  // namespace zerbavo::gui

#pragma once
// The hard letters drill: an untimed practice that asks, in the chosen language, the letters the
// learner has got wrong more often than the ones that go right. Nothing of it counts for records,
// gold points or the champions list.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/challenge.h"
#include "core/exercise.h"
#include "core/letter_practice.h"
#include "gui/components.h"

namespace zerbavo::gui {

class HardLettersDrillPage : public BasePanel {
public:
    // `seed` fixes the draw (tests); otherwise it comes from the run's random source. `kind` is
    // a drill's row in the table of exercise kinds, the hard letters' by default.
    explicit HardLettersDrillPage(PageHost& host, std::optional<std::uint32_t> seed = {});
    HardLettersDrillPage(PageHost& host, const exercise::Kind& kind,
                         std::optional<std::uint32_t> seed = {});

    void onHook(wxKeyEvent& event) override;
    // Back on the challenges menu.
    void play_return_clip() override;

    // Starts the drill in `language` (0 Arabic, 1 English).
    void start(int language);
    bool started() const { return drill_.has_value(); }
    // The letter asked now; empty before the start.
    const std::string& letter() const { return letter_; }

    wxListBox* language_list = nullptr;
    wxStaticText* target_display = nullptr;
    wxTextCtrl* txt = nullptr;
    wxStaticText* score_label = nullptr;
    // The field's description: the letter asked.
    std::optional<ItemDescription> item_description;

protected:
    // Stores the answers and says how many were right.
    bool leave() override;

private:
    void onAnswer(wxCommandEvent& event);
    // Shows the letter asked now and voices `cues`, which ask it.
    void show_letter(const std::vector<exercise::Cue>& cues);
    void show_score();

    const exercise::Kind& kind_;
    const exercise::Drill& texts_;
    challenge::Generator generator_;
    std::shared_ptr<const clips::Catalogue> clips_;
    std::optional<exercise::Exercise> drill_;
    std::string letter_;
    bool leaving_ = false;
};

}  // namespace zerbavo::gui

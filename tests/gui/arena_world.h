#pragma once
// A small world for challenge-round tests on top of the menus' world: the round's clips, letter
// pools and word lists, a fresh results file, speech caught by a double, and the main window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "adapters/screen_reader.h"
#include "gui/services.h"
#include "gui_world.h"
#include "support/speech_recorder.h"

namespace zerbavo::gui {
class BasePanel;
class BaseChallengePage;
class MainWindow;
}  // namespace zerbavo::gui

namespace zerbavo::test {

// The page of a kind that the frame shows now and that is not on its way out, if any.
template <class Page>
Page* shown_page(wxWindow* frame) {
    for (wxWindow* child : frame->GetChildren()) {
        auto* page = dynamic_cast<Page*>(child);
        if (page && page->IsShown() && !wxTheApp->IsScheduledForDestruction(page)) return page;
    }
    return nullptr;
}

struct ArenaOptions {
    bool letters = true;  // the letter clips exist
    bool words = true;    // the word lists exist
    std::vector<std::string> arabic_words = {"كَتَبَ", "قلم"};
    // How the world's window answers its boxes; empty members show the real ones.
    gui::Presenters presenters = {};
};

class ArenaWorld {
public:
    explicit ArenaWorld(ArenaOptions options = {});
    ~ArenaWorld();
    ArenaWorld(const ArenaWorld&) = delete;
    ArenaWorld& operator=(const ArenaWorld&) = delete;

    World world;
    std::filesystem::path database;
    std::unique_ptr<gui::Services> services;
    gui::MainWindow* frame = nullptr;
    // What the screen reader was handed, in order.
    std::shared_ptr<std::vector<std::string>> spoken;

    // The challenges menu, opened from the main menu as the user does it.
    gui::BasePanel* open_challenges_menu();
    // The round page the frame shows now, if any.
    gui::BaseChallengePage* shown_round() const;
};

// The user's keys sent as the toolkit sends them: to the control first, then up to its page
// and the frame; a key nobody takes gets the control's own default (a character is typed into a
// text field, Enter in a field that asks for it is its enter event). Unlike the input simulator
// this types Arabic, and it does not depend on which window the X server thinks has the focus.
void send_key(wxWindow* control, int key_code, bool alt = false);
void send_text(wxWindow* control, const std::string& utf8);

// Acts on the first modal dialog of a kind once it is up; `action` must end its modal loop.
class ModalDriver : public wxTimer {
public:
    ModalDriver(std::function<bool(wxDialog&)> matches, std::function<void(wxDialog&)> action);
    void Notify() override;
    int handled = 0;

private:
    std::function<bool(wxDialog&)> matches_;
    std::function<void(wxDialog&)> action_;
};

template <class D>
std::unique_ptr<ModalDriver> when_modal(std::function<void(D&)> action) {
    return std::make_unique<ModalDriver>(
        [](wxDialog& dialog) { return dynamic_cast<D*>(&dialog) != nullptr; },
        [action](wxDialog& dialog) { action(dynamic_cast<D&>(dialog)); });
}

// The label with exactly this text (lines broken by wrapping read as blanks) anywhere in the
// window, or null.
wxStaticText* find_label(wxWindow* window, const std::string& text);
inline bool shows_text(wxWindow* window, const std::string& text) {
    return find_label(window, text) != nullptr;
}

// Lets the toolkit run until `done` holds; false when `limit_ms` passed first.
bool pump_until(const std::function<bool()>& done, int limit_ms = 5000);

}  // namespace zerbavo::test

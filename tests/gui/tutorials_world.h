#pragma once
// A world for the guide and the explorer: the menus' clips, every clip of the curriculum, the
// main window, and speech caught by a double.

#include <memory>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "arena_world.h"
#include "gui/main_gui.h"
#include "gui_world.h"

namespace zerbavo::gui {
class Lesson;
class KeyboardHelp;
class TutorialsPage;
}  // namespace zerbavo::gui

namespace zerbavo::test {

inline constexpr int TUTORIAL_CLIP_MS = 40;

class TutorialWorld {
public:
    explicit TutorialWorld(bool curriculum_clips = true);
    ~TutorialWorld();
    TutorialWorld(const TutorialWorld&) = delete;
    TutorialWorld& operator=(const TutorialWorld&) = delete;

    // The tutorials menu, opened from the main menu as the user does it.
    gui::TutorialsPage* open_tutorials_menu();
    // Its guide or explorer entry, chosen; the page it opened.
    gui::Lesson* open_guide();
    gui::KeyboardHelp* open_explorer();
    // The page shown now, of the given kind, if any.
    template <class Page>
    Page* shown() const {
        return shown_page<Page>(frame);
    }

    // A key to whichever control has the focus, and text typed there.
    static void key(int key_code);
    static void type(const std::string& utf8);

    World world;
    std::unique_ptr<gui::Services> services;
    wxWeakRef<gui::MainWindow> frame;
    std::shared_ptr<std::vector<std::string>> spoken;

private:
    // Chooses an entry of the tutorials menu; the page it opened.
    gui::BasePanel* choose(int position);
};

// A resource path as the test tree names it.
std::string slashed(std::string path);

}  // namespace zerbavo::test

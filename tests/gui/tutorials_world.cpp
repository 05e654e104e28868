/*
 * Runs the main window for tutorial tests and works it through its own controls. The constructor
 * registers the clips, initializes the configuration, builds services whose speech lands in
 * `spoken`, and only then creates the window, which takes a reference to those services. The
 * openers pass through choose(), which goes by way of the main menu when the tutorials menu is not
 * showing. Selections are followed by a pump, so that the page they open exists before it is
 * looked up.
 */
#include "tutorials_world.h"

#include <wx/app.h>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "arena_world.h"
#include "core/config.h"
#include "core/database/database.h"
#include "core/paths.h"
#include "core/tutorials/lessons.h"
#include "gui/keyboard_check.h"
#include "gui/tutorials.h"

namespace zerbavo::test {

std::string slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

TutorialWorld::TutorialWorld(bool curriculum_clips)
    : spoken(std::make_shared<std::vector<std::string>>()) {
    for (const char* clip :
         {"sounds/tutorials.wav", "sounds/correct.wav", "sounds/error.wav", "tutorials/help.wav"})
        world.add_clip(clip, TUTORIAL_CLIP_MS);
    if (curriculum_clips) {
        std::vector<std::string> added;
        const auto add = [&](const std::string& clip) {
            const std::string path = slashed(clip);
            // Paths are compared after slashed(), so a backslash and a forward-slash spelling
            // count as one clip, and a clip used by several units is registered once.
            if (std::find(added.begin(), added.end(), path) != added.end()) return;
            added.push_back(path);
            world.add_clip(path, TUTORIAL_CLIP_MS);
        };
        for (const tutorials::Unit& unit : tutorials::make_lessons()) {
            if (const auto* lesson = std::get_if<tutorials::Lesson>(&unit)) {
                for (const std::string& clip : lesson->material) add(clip);
            } else {
                const auto& assessment = std::get<tutorials::Assessment>(unit);
                add(assessment.question);
                for (const auto& item : assessment.items) add(item.item);
            }
        }
    }
    config::initialize();
    services = make_services(NOWHERE, {}, recording(spoken.get()));
    frame = new gui::MainWindow(*services);
    frame->Raise();
    // The start-up clip and the voice-over queued behind it would sound into whatever the
    // test listens for next, once the start-up clip ends on a slow machine.
    test::sound_player()->stop_all();
    pump(50);
}

TutorialWorld::~TutorialWorld() {
    // The weak reference is null if a test already closed the window. Destroy() on a top-level
    // window only queues the deletion, so the pump carries it out while `services` still exists.
    if (frame) frame->Destroy();
    pump(20);
}

gui::TutorialsPage* TutorialWorld::open_tutorials_menu() {
    auto* main_menu = frame->main_menu();
    main_menu->optionsList->SetSelection(0);
    main_menu->selected();
    pump(20);
    return dynamic_cast<gui::TutorialsPage*>(frame->submenu());
}

gui::BasePanel* TutorialWorld::choose(int position) {
    gui::TutorialsPage* menu = shown<gui::TutorialsPage>();
    if (!menu) menu = open_tutorials_menu();
    menu->optionsList->SetSelection(position);
    menu->selected();
    pump(20);
    return shown<gui::BasePanel>();
}

gui::Lesson* TutorialWorld::open_guide() { return dynamic_cast<gui::Lesson*>(choose(0)); }

gui::KeyboardHelp* TutorialWorld::open_explorer() {
    return dynamic_cast<gui::KeyboardHelp*>(choose(1));
}

void TutorialWorld::key(int key_code) {
    // Without a focused control the key is dropped silently.
    if (wxWindow* focus = wxWindow::FindFocus()) send_key(focus, key_code);
}

void TutorialWorld::type(const std::string& utf8) {
    if (wxWindow* focus = wxWindow::FindFocus()) send_text(focus, utf8);
}

}  // namespace zerbavo::test

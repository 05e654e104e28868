/*
 * Builds the place the challenge tests run in and acts as the user's hands inside it. The
 * constructor writes clips and word lists to disk, then creates the services over them and the
 * main window over those; the destructor removes the window while the services still stand. Keys
 * from send_key and send_text share one delivery path that imitates the toolkit's order of key
 * events. ModalDriver works from a timer, because a test that calls ShowModal is blocked until
 * something inside the dialog's own loop ends it.
 */
#include "arena_world.h"

#include <chrono>
#include <fstream>

#include <wx/app.h>
#include <wx/textctrl.h>

#include "adapters/screen_reader.h"
#include "adapters/sound.h"
#include "core/config.h"
#include "core/database/database.h"
#include "core/paths.h"
#include "gui/challenge_page.h"
#include "gui/dialogs.h"
#include "gui/keyboard_check.h"
#include "gui/main_gui.h"
#include "gui/text.h"
#include "support/wav.h"

namespace zerbavo::test {
namespace fs = std::filesystem;

namespace {

// The parent directories are made first because an output stream creates only the file. Binary
// mode keeps "\n" as one byte on each platform, and the temporary stream closes at the end of its
// statement, so the text is on disk on return.
void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

ArenaWorld::ArenaWorld(ArenaOptions options)
    : spoken(std::make_shared<std::vector<std::string>>()) {
    for (const char* clip :
         {"tutorials/challenges/0.wav", "tutorials/challenges/1.wav",
          "tutorials/challenges/start.wav", "tutorials/challenges/switch.wav",
          "tutorials/challenges/new score.wav", "tutorials/challenges/end.wav",
          "sounds/challenges.wav", "sounds/menus/challenge_config_dialog/prompt.wav",
          "sounds/menus/challenge_config_dialog/language.wav",
          "sounds/menus/challenge_config_dialog/0.wav",
          "sounds/menus/challenge_config_dialog/1.wav",
          "sounds/menus/challenge_config_dialog/2.wav", "sounds/menus/languages/0.wav",
          "sounds/menus/languages/1.wav"})
        world.add_clip(clip, 60);
    // Long enough to be cut while they play.
    world.add_clip("tutorials/challenges/true/1.wav", 150);
    world.add_clip("tutorials/challenges/false/1.wav", 150);
    // Two letters per language, so that a test can always name one that is not being asked for.
    if (options.letters)
        for (const char* clip :
             {"tutorials/characters/arabic/ب.wav", "tutorials/characters/arabic/ت.wav",
              "tutorials/characters/english/a.wav", "tutorials/characters/english/b.wav"})
            world.add_clip(clip, 60);
    // The clock is quiet and not named: it sounds under the other clips.
    write_wav(world.root / "tutorials/challenges/clock.wav", frames_for_ms(30), 7);
    if (options.words) {
        std::string arabic;
        for (const std::string& word : options.arabic_words) arabic += word + "\n";
        write_text(world.root / "tutorials/words/arabic/words.txt", arabic);
        write_text(world.root / "tutorials/words/english/words.txt", "cat\ndog\n");
    }
    config::initialize();
    database = paths::data_path() / "zerbavo.db";
    // The recorder gets a bare pointer to the list, which therefore has to exist already; the
    // initializer list makes it. The presenters are moved out here, so nothing may read them from
    // the options afterwards.
    services = make_services(NOWHERE, std::move(options.presenters), recording(spoken.get()));

    frame = new gui::MainWindow(*services);
    // The start-up clip and the voice-over queued behind it would sound into whatever the
    // test listens for next, once the start-up clip ends on a slow machine.
    test::sound_player()->stop_all();
    pump(50);
}

// Destroy only schedules a top-level window for deletion. The pump lets that deletion happen now,
// before the services, which are members, go after this body.
ArenaWorld::~ArenaWorld() {
    frame->Destroy();
    pump(20);
}

// Setting the selection raises no event, so the choice is confirmed by a direct call to
// selected().
gui::BasePanel* ArenaWorld::open_challenges_menu() {
    auto* main_menu = frame->main_menu();
    main_menu->optionsList->SetSelection(1);
    main_menu->selected();
    pump(20);
    return frame->submenu();
}

gui::BaseChallengePage* ArenaWorld::shown_round() const {
    return shown_page<gui::BaseChallengePage>(frame);
}

// Searches depth first, the window itself before its children, and compares whole texts, not parts
// of them.
wxStaticText* find_label(wxWindow* window, const std::string& text) {
    if (auto* label = dynamic_cast<wxStaticText*>(window)) {
        wxString shown = label->GetLabelText();  // as the user reads it
        shown.Replace(L"\n\u200F", " ");         // lines broken for display
        shown.Replace("\n", " ");
        if (gui::to_utf8(shown) == text) return label;
    }
    for (wxWindow* child : window->GetChildren())
        if (wxStaticText* found = find_label(child, text)) return found;
    return nullptr;
}

// The condition is tested before the deadline, so one that already holds succeeds without pumping,
// and one that came true during the last pump still counts.
bool pump_until(const std::function<bool()>& done, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pump(5);
    }
    return true;
}

namespace {

// True means that a handler took the event without skipping it.
bool send(wxWindow* control, wxEventType type, int key_code, wxChar unicode, bool alt) {
    wxKeyEvent event(type);
    event.m_keyCode = key_code;
    event.m_uniChar = unicode;
    event.m_altDown = alt;
    event.SetEventObject(control);
    event.SetId(control->GetId());
    return control->GetEventHandler()->ProcessEvent(event);
}

void native_default(wxWindow* control, int key_code, wxChar unicode) {
    auto* field = dynamic_cast<wxTextCtrl*>(control);
    if (!field) return;
    if (key_code == WXK_RETURN || key_code == WXK_NUMPAD_ENTER) {
        // Without this style Enter leaves the field unchanged and raises nothing.
        if (!field->HasFlag(wxTE_PROCESS_ENTER)) return;
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        enter.SetString(field->GetValue());
        field->GetEventHandler()->ProcessEvent(enter);
    } else if (unicode >= 32 && unicode != WXK_DELETE) {
        field->WriteText(wxString(unicode));
    }
}

void deliver(wxWindow* control, int key_code, wxChar unicode, bool alt) {
    if (send(control, wxEVT_CHAR_HOOK, key_code, unicode, alt)) return;
    if (send(control, wxEVT_CHAR, key_code, unicode, alt)) return;
    native_default(control, key_code, unicode);
}

}  // namespace

void send_key(wxWindow* control, int key_code, bool alt) {
    // Codes from WXK_START up are not characters. F1 is 340, which as a character would be typed
    // as "Ŕ", so such keys carry 0 instead.
    deliver(control, key_code, key_code < WXK_START ? static_cast<wxChar>(key_code) : 0, alt);
}

void send_text(wxWindow* control, const std::string& utf8) {
    for (const wxUniChar character : gui::to_wx(utf8)) {
        const auto unicode = static_cast<wxChar>(character.GetValue());
        // Characters beyond ASCII have no key code: "ب" travels as WXK_NONE with its Unicode value
        // 0x628.
        deliver(control, unicode < 128 ? static_cast<int>(unicode) : WXK_NONE, unicode, false);
    }
}

ModalDriver::ModalDriver(std::function<bool(wxDialog&)> matches,
                         std::function<void(wxDialog&)> action)
    : matches_(std::move(matches)), action_(std::move(action)) {
    Start(20);
}

void ModalDriver::Notify() {
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsModal() || !matches_(*dialog)) continue;
        // Stopped before the action runs, since the action may pump events and the timer would
        // otherwise fire into the same dialog again. It also limits each driver to one dialog.
        Stop();
        ++handled;
        action_(*dialog);
        return;
    }
}

}  // namespace zerbavo::test

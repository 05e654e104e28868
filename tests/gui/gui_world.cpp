/*
 * Lets GUI tests check sound by reading back what the player wrote to its output file. add_clip()
 * writes a WAV of one constant sample value and remembers whose value it is; listen() marks the
 * current end of the output, pump() lets the toolkit run, and spans() cuts the output after the
 * mark into stretches and turns their values back into clip paths. The player and its output file
 * are shared by the tests, so without listen() the mark stays at 0 and earlier sounds count too.
 */
#include "gui_world.h"

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/uiaction.h>
#ifdef __WXGTK__
#include <glib.h>
#endif

#include "adapters/sound.h"
#include "core/paths.h"
#include "support/wav.h"

namespace zerbavo::test {
namespace fs = std::filesystem;

// Takes the locations at the call, so paths::fix() must have run before, as it does in World's
// constructor.
std::unique_ptr<gui::Services> make_services(gui::UpdateSource source, gui::Presenters presenters,
                                             screen_reader::Opener speech) {
    // Made by the settings' set-up in the program; a window alone needs only the folder.
    fs::create_directories(paths::data_path());
    return std::make_unique<gui::Services>(paths::locations(),
                                           gui::Services::Options{
                                               .presenters = std::move(presenters),
                                               .draw_seed = DRAW_SEED,
                                               .update_source = std::move(source),
                                               // What is heard must not depend on the keyboard
                                               // layout of the machine the tests run on.
                                               .keyboard_reader = [] { return std::nullopt; },
                                               .voice_over = voice_over_state(),
                                               .sound = sound_player(),
                                               .speech = std::move(speech),
                                           });
}

#ifdef __WXGTK__
namespace {
gboolean wake(gpointer woken) {
    *static_cast<bool*>(woken) = true;
    // Fires once: the flag is a local of pump() and must not be written after that pass.
    return G_SOURCE_REMOVE;
}
}  // namespace
#endif

void pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The time is checked last, so even pump(0) makes one full pass.
    do {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
#ifdef __WXGTK__
        // Waits in the main loop rather than beside it: a screen reader's calls over at-spi are
        // answered as they come, as in the program, and not one per pass.
        bool woken = false;
        g_timeout_add(5, wake, &woken);
        while (!woken) g_main_context_iteration(nullptr, TRUE);
#else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
#endif
    } while (std::chrono::steady_clock::now() < until);
}

void press(wxWindow* top, int key, int modifiers) {
    // Without a window manager nothing else gives the window the focus.
    top->Raise();
    pump(20);
    wxUIActionSimulator simulator;
    simulator.Char(key, modifiers);
    pump(50);
}

World::World() {
    old_cwd_ = fs::current_path();
    fs::current_path(root.path());
    paths::fix(root.path());
    add_clip("sounds/startup.wav", 400);
    add_clip("sounds/home.wav", 200);
    add_clip("sounds/exit.wav", 300);
    for (const char* menu : {"home", "challenges", "tutorials"})
        for (int item = 0; item < 4; ++item)
            add_clip(std::string("sounds/menus/") + menu + "/" + std::to_string(item) + ".wav",
                     200);
}

World::~World() {
    test::sound_player()->stop_all();
    pump(50);
    std::error_code ignored;
    // Steps out before root, a member destroyed after this body, goes; the error code keeps a
    // failure from throwing out of the destructor.
    fs::current_path(old_cwd_, ignored);
}

void World::add_clip(const std::string& relative, int ms) {
    const int value = next_value_;
    // Values run 1000, 1500, 2000 and so on; the constructor's 15 clips end at 8000. The 64th,
    // 32500, is the last that fits 16 bits.
    next_value_ += 500;
    names_[value] = relative;
    write_wav(root / paths::from_utf8(relative), frames_for_ms(ms),
              static_cast<std::int16_t>(value));
}

void World::remove_clip(const std::string& relative) {
    fs::remove(root / paths::from_utf8(relative));
}

void World::listen() { start_ = raw_frames(audio_output()); }

namespace {
// The mixer's format conversion can leave a clip's last frames a step off its value.
const std::string* clip_named(const std::map<int, std::string>& names, int value) {
    // Finds the first known value not below value - 8, then checks it is not above value + 8. A
    // reading of 993 finds 1000; 1250 finds 1500, too far, and gives null. Values 500 apart leave
    // one candidate at most.
    auto nearest = names.lower_bound(value - 8);
    return nearest != names.end() && nearest->first <= value + 8 ? &nearest->second : nullptr;
}
}  // namespace

std::vector<World::Span> World::spans(const std::vector<Segment>& segments) const {
    std::vector<Span> found;
    for (const Segment& segment : sounding(segments)) {
        // A stretch already sounding at listen() is left out whole, even if it goes on after the
        // mark.
        if (segment.start < start_) continue;
        const std::string* name = clip_named(names_, segment.value);
        // Not "?" + string: GCC 12 warns falsely (-Wrestrict) on that at -O3.
        const std::string text =
            name ? *name : std::string("?").append(std::to_string(segment.value));
        // Joins touching stretches of one name: value 1000 over frames 0 to 900, then 999 up to
        // 960, is one span of 0 to 960.
        if (!found.empty() && found.back().clip == text && found.back().end == segment.start)
            found.back().end += segment.frames;
        else
            found.push_back({text, segment.start, segment.start + segment.frames});
    }
    return found;
}

std::vector<World::Span> World::spans() const { return spans(read_segments(audio_output())); }

std::vector<std::string> World::clips_heard(bool* played_out) const {
    const std::vector<Segment> segments = read_segments(audio_output());
    // Played out means the output ends in silence; an empty output does not count as that.
    if (played_out) *played_out = !segments.empty() && sounding({segments.back()}).empty();
    std::vector<std::string> clips;
    for (const Span& span : spans(segments)) clips.push_back(span.clip);
    return clips;
}

std::vector<std::string> World::heard(int ms) {
    pump(ms);
    return clips_heard();
}

std::vector<std::string> World::heard_until(const std::vector<std::string>& expected,
                                            int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        bool played_out = false;
        std::vector<std::string> clips = clips_heard(&played_out);
        // At the limit it returns what was heard, so the caller's comparison shows the difference.
        // An empty expected list is met as soon as the output ends in silence, which does not
        // prove that nothing follows.
        if ((clips == expected && played_out) || std::chrono::steady_clock::now() >= until)
            return clips;
        pump(10);
    }
}

int World::heard_ms(const std::string& relative) {
    long long frames = 0;
    for (const Segment& segment : sounding(read_segments(audio_output())))
        if (const std::string* name = clip_named(names_, segment.value);
            segment.start >= start_ && name && *name == relative)
            frames += segment.frames;
    // Multiplied before dividing: half of SAMPLE_RATE frames gives 500, where dividing first would
    // give 0. Repeated plays of the clip add up.
    return static_cast<int>(frames * 1000 / SAMPLE_RATE);
}

}  // namespace zerbavo::test

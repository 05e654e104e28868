// The keyboard explorer in the real window: which clip names each key, and the Escape count
// that leaves it.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include "arena_world.h"
#include "core/paths.h"
#include "gui/text.h"
#include "gui/tutorials.h"
#include "tutorials_world.h"

namespace zerbavo::test {
namespace {

namespace fs = std::filesystem;
using Heard = std::vector<std::string>;

const std::string HELP = "tutorials/help.wav";
const std::string TUTORIALS = "sounds/tutorials.wav";
// The number in a key clip's name is the wxWidgets key code: 27 is WXK_ESCAPE and 340 is WXK_F1.
const std::string ESCAPE_CLIP = "tutorials/keys/27.wav";
const std::string F1_CLIP = "tutorials/keys/340.wav";
// The same name twice: the folder's own clip is found before its subfolders'.
const std::string BA = "tutorials/characters/ب.wav";
const std::string BA_AGAIN = "tutorials/characters/arabic/ب.wav";
const std::string TA = "tutorials/characters/arabic/more/ت.wav";
// Three clip lengths, so a clip begun by one key has ended in silence before the next key.
constexpr int WAIT = 3 * TUTORIAL_CLIP_MS;

class Explorer : public ::testing::Test {
protected:
    Explorer() : tutorial(false) {
        for (const std::string& clip : {ESCAPE_CLIP, F1_CLIP, BA_AGAIN, BA, TA})
            world.add_clip(clip, TUTORIAL_CLIP_MS);
        menu = tutorial.open_tutorials_menu();
        pump(300);
        world.listen();
    }

    // Waits out the help clip and listens afresh, so a test hears just what follows its own keys.
    gui::KeyboardHelp* open() {
        page = tutorial.open_explorer();
        pump(WAIT);
        world.listen();
        return page;
    }
    // The weak reference turns null once the window is deleted; the second check covers a page
    // that is scheduled to go but still waits for idle time.
    bool open_still() const { return page && !wxTheApp->IsScheduledForDestruction(page.get()); }

    TutorialWorld tutorial;
    // Bound to a member of tutorial, so it must stay declared after it.
    World& world = tutorial.world;
    gui::TutorialsPage* menu = nullptr;
    wxWeakRef<gui::KeyboardHelp> page;
};

TEST_F(Explorer, NamesKeysByTheirCodeAndCharactersByTheFirstClipFound) {
    // Not through open(), whose second listen() would drop the help clip expected here.
    page = tutorial.open_explorer();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(world.heard(WAIT), (Heard{HELP}));
    EXPECT_TRUE(shows_text(page, "استكشف لوحة المفاتيح"));
    EXPECT_EQ(wxWindow::FindFocus(), page->txt);
    EXPECT_FALSE(menu->IsShown());

    world.listen();
    TutorialWorld::type("ب");
    pump(WAIT);
    TutorialWorld::type("ت");
    pump(WAIT);
    TutorialWorld::key(WXK_F1);  // has its clip: named, and nothing typed
    pump(WAIT);
    TutorialWorld::key(WXK_F5);  // has none: passed on, silent
    TutorialWorld::type("x");    // no clip of its own
    // heard() reports what came since listen(), the earlier pauses included, so a clip played for
    // F5 or x would show as a fourth entry.
    EXPECT_EQ(world.heard(WAIT), (Heard{BA, TA, F1_CLIP}));
    EXPECT_TRUE(page->txt->IsEmpty());
}

TEST_F(Explorer, TheFifthEscapeInARowLeaves) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // 0 stands for typing a letter
        // After four Escapes one more leaves, but an F1 after those four makes it five again.
        int escapes_to_leave;   // Escapes pressed after the keys until the page goes
    };
    const Case cases[] = {
        {"five in a row", {}, 5},
        {"a named key starts the count again",
         {WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, WXK_F1},
         5},
        {"typed letters do not", {WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, 0, 0}, 1},
        {"nor does a key without a clip",
         {WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, WXK_F5},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        for (int key : c.keys) {
            if (key)
                TutorialWorld::key(key);
            else
                TutorialWorld::type("ب");
            pump(WAIT);
        }
        ASSERT_TRUE(open_still());
        world.listen();
        for (int i = 1; i < c.escapes_to_leave; ++i) {
            TutorialWorld::key(WXK_ESCAPE);
            // The silence after each clip keeps the repeats apart; touching stretches of one clip
            // would merge into a single entry.
            pump(WAIT);
        }
        ASSERT_TRUE(open_still());
        TutorialWorld::key(WXK_ESCAPE);
        const Heard heard = world.heard(WAIT);
        EXPECT_FALSE(open_still());
        // Each counted Escape is named, but the last: the way back is heard instead.
        Heard expected(c.escapes_to_leave - 1, ESCAPE_CLIP);
        // For five Escapes this gives four Escape clips and then the menu's; for one it gives the
        // menu's alone.
        expected.push_back(TUTORIALS);
        EXPECT_EQ(heard, expected);
        EXPECT_TRUE(menu->IsShown());
        EXPECT_EQ(tutorial.shown<gui::KeyboardHelp>(), nullptr);
    }
}

TEST_F(Explorer, EscapeWithoutAClipStillCountsAndAutoRepeatCountsEveryPress) {
    world.remove_clip(ESCAPE_CLIP);
    open();
    for (int i = 0; i < 4; ++i) TutorialWorld::key(WXK_ESCAPE);  // held: repeats, no pause
    ASSERT_TRUE(open_still());
    EXPECT_TRUE(page->txt->IsEmpty());
    TutorialWorld::key(WXK_ESCAPE);
    // With no Escape clip to play, the menu's sound is the sole entry, though the fifth press
    // still closed the page.
    EXPECT_EQ(world.heard(WAIT), (Heard{TUTORIALS}));
    EXPECT_FALSE(open_still());
}

// Records what the toolkit would have told the user.
class LogRecorder : public wxLog {
public:
    std::vector<wxString> messages;

protected:
    // Does not call the base class, so a message that reaches this target is kept here and not
    // shown.
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        messages.push_back(message);
    }
};

TEST_F(Explorer, AMissingOrBrokenKeyboardPictureShowsNothingAndSaysNothing) {
    struct Case {
        const char* name;
        std::function<void()> make;
        bool shown;
    };
    const fs::path picture = world.root / "images/keyboard.jpeg";
    // Order matters: the cases share one root, the first needs the file absent, and the last saves
    // into the folder the second made.
    const Case cases[] = {
        {"missing", [] {}, false},
        {"not a picture",
         [&] {
             fs::create_directories(picture.parent_path());
             std::ofstream(picture) << "not a jpeg";
         },
         false},
        {"a picture",
         [&] {
             // Saving needs the JPEG handler too; wxImage takes ownership of the added one.
             if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
             wxImage image(40, 20);
             ASSERT_TRUE(image.SaveFile(gui::to_wx(paths::to_utf8(picture)), wxBITMAP_TYPE_JPEG));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        auto* recorder = new LogRecorder;
        wxLog* previous = wxLog::SetActiveTarget(recorder);
        const std::function<gui::TutorialPage*()> openers[] = {
            [&] { return tutorial.open_explorer(); }, [&] { return tutorial.open_guide(); }};
        for (const auto& open_page : openers) {
            gui::TutorialPage* opened = open_page();
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->keyboard_image->IsShown(), c.shown);
            EXPECT_EQ(opened->keyboard_image->GetBitmap().IsOk(), c.shown);
            opened->back();
            pump(20);
        }
        // SetActiveTarget does not delete the target it replaces, so the recorder is taken out
        // first, then read, and deleted last.
        wxLog::SetActiveTarget(previous);
        // The streamed part is evaluated just on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(recorder->messages.empty()) << recorder->messages.front();
        delete recorder;
    }
}

}  // namespace
}  // namespace zerbavo::test

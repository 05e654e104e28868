// The GUI test program: one toolkit application for every test, set up as the program sets
// itself up, with the sound player writing to a file instead of a sound card.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "adapters/sound.h"
#include "core/voice_over.h"
#include "gui/app.h"
#include "gui/challenge_page.h"
#include "gui/main_gui.h"
#include "gui_world.h"
#include "platform/platform.h"
#include "support/environment.h"

namespace zerbavo::test {
namespace {
std::filesystem::path output_file;
std::shared_ptr<voice_over::State> status;
std::shared_ptr<sound::Player> player;
}  // namespace
const std::filesystem::path& audio_output() { return output_file; }
const std::shared_ptr<sound::Player>& sound_player() { return player; }
const std::shared_ptr<voice_over::State>& voice_over_state() { return status; }
}  // namespace zerbavo::test

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zerbavo::test::TempDir audio;
    zerbavo::test::output_file = audio / "output.raw";
    zerbavo::platform::set_environment("SDL_AUDIODRIVER", "disk");
    zerbavo::test::set_disk_audio_output(zerbavo::test::output_file);
    zerbavo::test::status = std::make_shared<zerbavo::voice_over::State>();
    zerbavo::test::player = std::make_shared<zerbavo::sound::Player>(zerbavo::test::status);
    zerbavo::test::player->setup();

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    int result = 0;
    {
        auto locale = zerbavo::gui::prepare_toolkit();
        // The tests let the toolkit run through wxYield, which on Windows dispatches messages
        // only while an event loop is active: without one, no timer or key would arrive.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    zerbavo::test::player->shutdown();
    return result;
}

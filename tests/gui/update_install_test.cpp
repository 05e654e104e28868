// The whole update on Windows in a real window: the check and the download over Schannel from
// the update tests' server, the SHA-256 by the system, then the system's signature check.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <wx/weakref.h>

#include "adapters/screen_reader.h"
#include "core/paths.h"
#include "gui/main_gui.h"
#include "gui_world.h"
#include "support/speech_recorder.h"
#include "support/temp_dir.h"
#include "support/update_server.h"
#include "update_script.h"

namespace zerbavo::gui {
namespace {
namespace fs = std::filesystem;

#ifdef _WIN32

TEST(UpdateOnWindows, ADownloadedInstallerWithoutATrustedSignatureIsNotStarted) {
    test::World world;
    test::UpdateServer server;
    std::vector<std::string> spoken;
    auto services = test::make_services(
        {server.url("/media/versions/local.json"), server.ca_file()}, {}, test::recording(&spoken));
    ModalScript script;  // Yes to the offer, OK to every box
    bool closed = false;
    script.during_download = [&](UpdateDownloadDialog& d) {
        if (script.boxes.size() == 3 && !closed) {
            closed = true;
            d.Close();
        }
    };
    // The silent check at start-up finds 1.10.
    wxWeakRef<MainWindow> window(new MainWindow(*services));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (script.results.empty() && std::chrono::steady_clock::now() < until) test::pump(10);

    ASSERT_EQ(script.boxes.size(), 3u);
    EXPECT_NE(script.boxes[0].text.find("1.10"), std::string::npos) << script.boxes[0].text;
    EXPECT_EQ(script.boxes[1].text, "اكتمل تنزيل التحديث. اضغط موافق لبدء التثبيت الصامت.");
    // Windows refused the file (it carries no signature) and said why, under the flow's line.
    const std::string refused = "تعذر بدء تثبيت التحديث.\n";
    EXPECT_EQ(script.boxes[2].text.substr(0, refused.size()), refused);
    EXPECT_GT(script.boxes[2].text.size(), refused.size());
    EXPECT_EQ(script.boxes[2].style & wxICON_ERROR, wxICON_ERROR);
    EXPECT_TRUE(std::find(spoken.begin(), spoken.end(), script.boxes[2].text) != spoken.end());
    // The file was whole (its published digest matched) and the program goes on.
    // In a folder of its own inside the updates folder.
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(paths::data_path() / "updates"))
        if (!entry.is_directory()) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const fs::path file = files[0];
    EXPECT_EQ(file.filename(), "zerbavo-1.8.exe");
    EXPECT_TRUE(test::read_file(file) == test::pattern(test::INSTALLER_SIZE));
    EXPECT_TRUE(window && window->IsShown());

    server.release();
    if (window) window->Destroy();
    test::pump(50);
}

#endif

}  // namespace
}  // namespace zerbavo::gui

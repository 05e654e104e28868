#include "orca_session.h"

#ifndef _WIN32

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "arena_world.h"
#include "platform/at_spi.h"
#include "support/temp_dir.h"

namespace zerbavo::test {

namespace {

// Where an utterance of Orca's debug log ends.
const std::regex UTTERANCE_END(R"(' ?(\{'|\[\{)|'\r?\n)");

std::string search_path() {
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
}

}  // namespace

OrcaSession::OrcaSession() : log_(work_ / "orca-debug.log") {
    // Speech Dispatcher with espeak-ng in Arabic, its sound written to a file (no sound server
    // here, where its stock configuration would hang).
    std::filesystem::create_directories(work_ / "home");
    std::filesystem::create_directories(work_ / "speechd");
    std::ofstream(work_ / "speechd" / "speechd.conf")
        << "AudioOutputMethod \"alsa\"\nDefaultModule espeak-ng\nDefaultLanguage \"ar\"\n"
           "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n";
    std::ofstream(work_ / "home" / ".asoundrc")
        << "pcm.!default { type file slave.pcm \"null\" file \"" << (work_ / "speech.wav").string()
        << "\" format \"wav\" }\n";
    const std::string socket = (work_ / "speechd.sock").string();
    speech_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/speech-dispatcher", "-s", "-t", "0", "-C",
                                 (work_ / "speechd").string(), "-c", "unix_socket", "-S", socket,
                                 "-P", (work_ / "speechd.pid").string()},
        std::map<std::string, std::string>{{"HOME", (work_ / "home").string()}},
        (work_ / "speechd.log").string());
    if (!pump_until([&] { return std::filesystem::exists(socket); }, 15000)) {
        trouble_ = "Speech Dispatcher did not start: " + read_file(work_ / "speechd.log");
        return;
    }
    std::filesystem::create_directories(work_ / "orca");
    orca_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/orca", "--debug-file", log_.string(), "-u",
                                 (work_ / "orca").string()},
        std::map<std::string, std::string>{
            {"SPEECHD_ADDRESS", "unix_socket:" + socket},
            {"PYTHONPATH", ZERBAVO_ORCA_SITE},
            // Its own pgrep: other runs' Orcas on the machine are neither a reason to refuse
            // nor killed.
            {"PATH", std::string(ZERBAVO_ORCA_SITE) + ":" + search_path()},
            {"ZERBAVO_ORCA_LOG", log_.string()}},
        (work_ / "orca.log").string());
    // Orca is there once it listens for the focus on the accessibility bus.
    if (!pump_until([] { return platform::at_spi_screen_reader() == "Orca"; }, 60000))
        trouble_ = "Orca did not come up: " + read_file(work_ / "orca.log");
}

OrcaSession::~OrcaSession() {
    stop_orca();
    // Kept for a look at what Orca made of the run: each session's log in the folder named,
    // numbered in the order the sessions ended.
    if (const char* keep = std::getenv("ZERBAVO_ORCA_LOG_COPY")) {
        static int ended = 0;
        std::error_code ignored;
        std::filesystem::create_directories(keep, ignored);
        std::filesystem::copy_file(
            log_, std::filesystem::path(keep) / ("orca-" + std::to_string(++ended) + ".log"),
            std::filesystem::copy_options::overwrite_existing, ignored);
    }
    if (speech_) speech_->stop();
}

void OrcaSession::stop_orca() {
    if (orca_) orca_->stop(5000);
    orca_.reset();
}

std::vector<std::string> OrcaSession::said() const {
    std::vector<std::string> lines;
    for (Utterance& utterance : utterances()) lines.push_back(std::move(utterance.text));
    return lines;
}

std::vector<OrcaSession::Utterance> OrcaSession::utterances() const {
    std::ifstream log(log_, std::ios::binary);
    log.seekg(static_cast<std::streamoff>(mark_));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // An utterance may span lines (a message box's text): it ends at the quote before the
    // voice's settings, or at a quote that ends a line.
    static const std::string START = "SPEECH OUTPUT: '";
    std::vector<Utterance> lines;
    std::size_t at = 0;
    while ((at = text.find(START, at)) != std::string::npos) {
        const std::size_t begin = at + START.size();
        std::smatch end;
        const std::string rest = text.substr(begin);
        if (!std::regex_search(rest, end, UTTERANCE_END)) break;  // not written out yet
        // The line begins "HH:MM:SS.ffffff - ".
        const std::size_t line = text.rfind('\n', at);
        const std::size_t stamp = line == std::string::npos ? 0 : line + 1;
        int hours = 0;
        int minutes = 0;
        double seconds = -1;
        std::sscanf(text.c_str() + stamp, "%d:%d:%lf - ", &hours, &minutes, &seconds);
        lines.push_back({hours * 3600.0 + minutes * 60.0 + seconds,
                         rest.substr(0, static_cast<std::size_t>(end.position(0)))});
        at = begin + static_cast<std::size_t>(end.position(0));
    }
    return lines;
}

void OrcaSession::mark() {
    std::error_code error;
    const auto size = std::filesystem::file_size(log_, error);
    mark_ = error ? 0 : static_cast<std::size_t>(size);
}

bool OrcaSession::wait_said(const std::string& text, int limit_ms) {
    return pump_until(
        [&] {
            for (const std::string& line : said())
                if (line.find(text) != std::string::npos) return true;
            return false;
        },
        limit_ms);
}

bool OrcaSession::wait_logged(const std::string& text, int limit_ms) {
    return pump_until(
        [&] {
            std::ifstream log(log_, std::ios::binary);
            log.seekg(static_cast<std::streamoff>(mark_));
            for (std::string line; std::getline(log, line);)
                if (line.find(text) != std::string::npos) return true;
            return false;
        },
        limit_ms);
}

std::string OrcaSession::transcript() const {
    std::ostringstream out;
    for (const std::string& line : said()) out << "  " << line << "\n";
    return out.str();
}

}  // namespace zerbavo::test

#endif

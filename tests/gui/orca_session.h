#pragma once
// A real Orca beside the test program, on the test's private session bus: Speech Dispatcher
// of its own writing what it says to a file, and Orca's debug log read for what it spoke.

#ifndef _WIN32

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace zerbavo::test {

class OrcaSession {
public:
    OrcaSession();
    ~OrcaSession();
    OrcaSession(const OrcaSession&) = delete;
    OrcaSession& operator=(const OrcaSession&) = delete;

    // Empty when Orca runs and reads this program; otherwise why not.
    const std::string& trouble() const { return trouble_; }

    // Stops Orca (it takes a second or two to leave the bus).
    void stop_orca();

    // What Orca has spoken since the last mark, one utterance a line.
    std::vector<std::string> said() const;
    // An utterance and when Orca handed it to speech: seconds since midnight, local time (its
    // log's clock).
    struct Utterance {
        double at;
        std::string text;
    };
    std::vector<Utterance> utterances() const;
    // Forgets what was said so far.
    void mark();
    // Lets the toolkit run until Orca has said something that contains `text` since the mark;
    // false when `limit_ms` passed first.
    bool wait_said(const std::string& text, int limit_ms = 30000);
    // Lets the toolkit run until Orca's log has a line that contains `text` since the mark: what
    // it did, spoken or not.
    bool wait_logged(const std::string& text, int limit_ms = 30000);
    // Everything said since the mark, for failure messages.
    std::string transcript() const;

private:
    TempDir work_;
    std::filesystem::path log_;
    std::unique_ptr<ChildProcess> speech_;
    std::unique_ptr<ChildProcess> orca_;
    std::size_t mark_ = 0;  // bytes of the log before the mark
    std::string trouble_;
};

}  // namespace zerbavo::test

#endif

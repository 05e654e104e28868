#pragma once
// Stands in for the screen reader library, which cannot run here: keeps what it was handed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/screen_reader.h"

namespace zerbavo::test {

class SpeechRecorder : public screen_reader::Backend {
public:
    explicit SpeechRecorder(std::vector<std::string>* spoken) : spoken_(spoken) {}
    std::optional<int> test_if_running() override { return 0; }
    bool speak_text(const std::string& text) override {
        spoken_->push_back(text);
        return true;
    }

private:
    std::vector<std::string>* spoken_;
};

// What gives the services a recorder of what they speak.
inline screen_reader::Opener recording(std::vector<std::string>* spoken) {
    return [spoken] { return std::make_unique<SpeechRecorder>(spoken); };
}

}  // namespace zerbavo::test

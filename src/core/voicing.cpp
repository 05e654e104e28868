#include "core/voicing.h"

#include "core/screen_reader.h"
#include "core/sound.h"

namespace zerbavo::exercise {

void voice(const Cue& cue, const clips::Catalogue* clips) {
    if (cue.clip.empty()) {
        if (!cue.text.empty()) screen_reader::speak(cue.text);
        return;
    }
    if (cue.text.empty()) {
        if (cue.queued)
            sound::play_wait(cue.clip);
        else
            sound::play(cue.clip);
        return;
    }
    const auto playable = [&] {
        return clips ? clips->playable(cue.clip) : sound::playable(cue.clip);
    };
    const bool heard =
        cue.queued ? playable() && sound::play_wait(cue.clip) : sound::play(cue.clip);
    if (heard) return;
    // No question is ever silent.
    sound::stop_waiting();
    screen_reader::speak(cue.text);
}

void voice(const std::vector<Cue>& cues, const clips::Catalogue* clips) {
    for (const Cue& cue : cues) voice(cue, clips);
}

}  // namespace zerbavo::exercise

namespace zerbavo::clips {

std::shared_ptr<const Catalogue> load() {
    return Catalogue::read([](std::string_view clip) { return sound::playable(clip); });
}

}  // namespace zerbavo::clips

#include "core/voicing.h"

#include "core/screen_reader.h"
#include "core/sound.h"
#include "core/voice_over.h"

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

Describe voice_asking(const std::vector<Cue>& cues, bool changes, const clips::Catalogue* clips) {
    if (!changes || !voice_over::reader_says_description()) {
        voice(cues, clips);
        return Describe::now;
    }
    for (const Cue& cue : cues) {
        if (!cue.asks) {
            voice(cue, clips);
            continue;
        }
        // Held back, but what its clip would have replaced is dropped all the same: a queued
        // clip, and at once the clip now sounding too. Speech replaces nothing.
        if (cue.clip.empty()) continue;
        sound::stop_waiting();
        if (!cue.queued) sound::stop_sounds();
    }
    return sound::playing() ? Describe::after_clip : Describe::now;
}

Describe describe_clip_words() {
    return voice_over::reader_says_description() && sound::playing() ? Describe::after_clip
                                                                     : Describe::now;
}

}  // namespace zerbavo::exercise

namespace zerbavo::clips {

std::shared_ptr<const Catalogue> load() {
    return Catalogue::read([](std::string_view clip) { return sound::playable(clip); });
}

}  // namespace zerbavo::clips

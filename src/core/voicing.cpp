#include "core/voicing.h"

#include "core/voice.h"

namespace zerbavo::exercise {

void voice(const Cue& cue, const clips::Catalogue* clips) {
    voice::Output& out = voice::output();
    if (cue.clip.empty()) {
        if (!cue.text.empty()) out.speak(cue.text);
        return;
    }
    if (cue.text.empty()) {
        if (cue.queued)
            out.play_wait(cue.clip);
        else
            out.play(cue.clip, true);
        return;
    }
    const auto playable = [&] {
        return clips ? clips->playable(cue.clip) : out.playable(cue.clip);
    };
    const bool heard =
        cue.queued ? playable() && out.play_wait(cue.clip) : out.play(cue.clip, true);
    if (heard) return;
    // No question is ever silent.
    out.stop_waiting();
    out.speak(cue.text);
}

void voice(const std::vector<Cue>& cues, const clips::Catalogue* clips) {
    for (const Cue& cue : cues) voice(cue, clips);
}

Describe voice_asking(const std::vector<Cue>& cues, bool changes, const clips::Catalogue* clips) {
    if (!changes || !voice::output().reader_says_description()) {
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
        voice::output().stop_waiting();
        if (!cue.queued) voice::output().stop();
    }
    return voice::output().playing() ? Describe::after_clip : Describe::now;
}

Describe describe_clip_words() {
    return voice::output().reader_says_description() && voice::output().playing()
               ? Describe::after_clip
               : Describe::now;
}

}  // namespace zerbavo::exercise

namespace zerbavo::clips {

std::shared_ptr<const Catalogue> load() {
    return Catalogue::read([](std::string_view clip) { return voice::output().playable(clip); });
}

}  // namespace zerbavo::clips

#pragma once
// Where an exercise's cues become sound and speech, through the run's voice output (core/voice.h).
// The catalogue of what that output can play is made here too.

#include <memory>
#include <vector>

#include "core/clip_catalogue.h"
#include "core/exercise.h"

namespace zerbavo::exercise {

// Plays or speaks each cue in turn. A clip with a text that cannot be heard is said instead,
// and takes the place of whatever was queued before it. Without a catalogue the player alone
// says what can be heard.
void voice(const Cue& cue, const clips::Catalogue* clips = nullptr);
void voice(const std::vector<Cue>& cues, const clips::Catalogue* clips = nullptr);

// When the typing field's description is to take the item asked.
enum class Describe {
    now,
    after_clip,  // once the clip now sounding has ended, where the item's own cue would start
};

// Voices cues that ask an item the typing field's description is to carry; `changes`: not the
// one it carries now. Where the reader says that change (the voice-over's reader_says_description),
// the item's cue is held back and the description waits for the clip before it, so that the
// reader never reads over a clip; anywhere else every cue is heard as voice() has it, and the
// description changes at once.
Describe voice_asking(const std::vector<Cue>& cues, bool changes,
                      const clips::Catalogue* clips = nullptr);
// When a focused control's description that holds the words of the clip now starting is to
// change: where the reader says the change, once that clip has ended (the reader then says them
// again, but never over the clip); anywhere else at once.
Describe describe_clip_words();

}  // namespace zerbavo::exercise

namespace zerbavo::clips {

// The resource tree's clips as they are now, the voice output telling which decode.
std::shared_ptr<const Catalogue> load();

}  // namespace zerbavo::clips

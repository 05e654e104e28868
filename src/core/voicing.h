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

}  // namespace zerbavo::exercise

namespace zerbavo::clips {

// The resource tree's clips as they are now, the voice output telling which decode.
std::shared_ptr<const Catalogue> load();

}  // namespace zerbavo::clips

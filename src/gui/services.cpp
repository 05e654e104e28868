/*
 * Builds the run's shared objects in one initializer list. Members are initialized in the order
 * the class declares them, so each initializer may read only members declared above its own.
 */
#include "gui/services.h"

#include <utility>

#include "core/voicing.h"

namespace zerbavo::gui {

// `where` is moved away first, so the database path is taken from `locations`, and a new player
// follows the `voice_over` member.
Services::Services(paths::Locations where, Options options)
    : locations(std::move(where)),
      session(database::open_database(locations.data_path / "zerbavo.db")),
      presenters(std::move(options.presenters)),
      random(options.draw_seed),
      update_source(std::move(options.update_source)),
      curriculum(tutorials::make_lessons()),
      keyboard_reader(std::move(options.keyboard_reader)),
      voice_over(options.voice_over ? std::move(options.voice_over)
                                    : std::make_shared<voice_over::State>()),
      sound(options.sound ? std::move(options.sound) : std::make_shared<sound::Player>(voice_over)),
      speech(options.speech ? options.speech() : nullptr),
      clips(clips::load()) {}

Services::Services(paths::Locations where) : Services(std::move(where), Options{}) {}

}  // namespace zerbavo::gui

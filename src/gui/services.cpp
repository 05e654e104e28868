#include "gui/services.h"

#include <utility>

#include "core/voicing.h"

namespace zerbavo::gui {

Services::Services(paths::Locations where, Options options)
    : locations(std::move(where)),
      session(database::open_database(locations.data_path / "zerbavo.db")),
      presenters(std::move(options.presenters)),
      random(options.draw_seed),
      update_source(std::move(options.update_source)),
      curriculum(tutorials::make_lessons()),
      keyboard_reader(std::move(options.keyboard_reader)),
      clips(clips::load()) {}

Services::Services(paths::Locations where) : Services(std::move(where), Options{}) {}

}  // namespace zerbavo::gui

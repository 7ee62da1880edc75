#include "frame/program.h"

namespace velk::frame {

std::vector<Services::Hook> Services::Hooks() const {
  return {
      {"newquery", static_cast<bool>(newquery)},
      {"queryregister", static_cast<bool>(queryregister)},
      {"lvarandyearchosen", static_cast<bool>(lvarandyearchosen)},
      {"prcsavequery", static_cast<bool>(prcsavequery)},
      {"find_visible", static_cast<bool>(find_visible)},
      {"hidefrmfind", static_cast<bool>(hidefrmfind)},
      {"build_menu", static_cast<bool>(build_menu)},
      {"restore_menu", static_cast<bool>(restore_menu)},
      {"initmenuflags", static_cast<bool>(initmenuflags)},
      {"disableyear", static_cast<bool>(disableyear)},
      {"setlang2", static_cast<bool>(setlang2)},
      {"end_event_loop", static_cast<bool>(end_event_loop)},
      {"submitquery", static_cast<bool>(submitquery)},
      {"frmbrowse", static_cast<bool>(frmbrowse)},
      {"show_wherefrom", static_cast<bool>(show_wherefrom)},
      {"show_options", static_cast<bool>(show_options)},
      {"destroy_forms", !destroy_forms.empty()},
  };
}

Program::Program(engine::fs::Path systemdir, Screen& scr)
    : screen(scr), systemdir_(std::move(systemdir)) {
  session.set_default_dir(systemdir_);
  session.set_variables(
      [this](std::string_view name, engine::Value& out) { return ReadGlobal(g, name, out); });
}

}  // namespace velk::frame

#include "frame/program.h"

namespace velk::frame {

Program::Program(engine::fs::Path systemdir, Screen& scr)
    : screen(scr), systemdir_(std::move(systemdir)) {
  session.set_default_dir(systemdir_);
  session.set_variables(
      [this](std::string_view name, engine::Value& out) { return ReadGlobal(g, name, out); });
}

}  // namespace velk::frame

#include "definition/commands.h"

#include "frame/commands.h"
#include "frame/enabling.h"
#include "frame/program.h"

namespace velk::definition {

void EnableCommand(frame::Program& p, std::string_view key) { frame::enabletoolbutton(p, key); }
void DisableCommand(frame::Program& p, std::string_view key) { frame::disabletoolbutton(p, key); }
void Changed(frame::Program& p, bool changed) { frame::changed(p, changed); }
void NoVariablesChosen(frame::Program& p) { frame::novariableschosen(p); }
void RedrawMenu(frame::Program& p) { frame::RedrawMenuBar(p); }

bool CommandEnabled(const frame::Program& p, std::string_view key) {
  const frame::CommandSlot* slot = frame::FindCommandSlot(key);
  return slot != nullptr && p.g.Gamenuflags[static_cast<size_t>(slot->slot - 1)];
}

}  // namespace velk::definition

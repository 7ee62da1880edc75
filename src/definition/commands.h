#pragma once
// The frame's command enabling as the query screens use it: one call switches a command's toolbar
// button, its menu entry and its slot of Gamenuflags together (keys as the frame lists them, lower
// case; an unknown key changes nothing). The query has unsaved changes exactly while Save
// ("cmdsavequery") is enabled.

#include <string_view>

#include "frame/program_fwd.h"

namespace velk::definition {

void EnableCommand(frame::Program& p, std::string_view key);
void DisableCommand(frame::Program& p, std::string_view key);
// true: Save and Save As enabled (the query has unsaved changes); false: both disabled.
void Changed(frame::Program& p, bool changed);
// No variable chosen: Save, Save As, Order, Restrict, View Results and Selected Variables
// disabled, Open and New enabled.
void NoVariablesChosen(frame::Program& p);
// Makes every switched command show its state at once.
void RedrawMenu(frame::Program& p);

// Whether a command is enabled now (its slot); false for an unknown key.
bool CommandEnabled(const frame::Program& p, std::string_view key);

}  // namespace velk::definition

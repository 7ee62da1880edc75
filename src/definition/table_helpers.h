#pragma once
// Small reads and writes over the session's tables shared by the query screens' operations.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/session.h"
#include "frame/program_fwd.h"
#include "frame/rows.h"

namespace velk::definition {

using frame::LogicalOf;
using frame::TextOf;

// Sets a logical field on every record of the table, whatever its filter (kept as it was). The
// record pointer is left at end of file.
void SetEvery(engine::WorkArea& a, std::string_view field, bool value);

// The number of the unit of analysis chosen (tblanaly.lchosen), empty when none is.
std::string ChosenUnit(frame::Program& p);

// The offer flag in force for a unit: LUAnalyl followed by the unit's number while the query is
// longitudinal, LUAnaly followed by it while it is cross-sectional. Empty when the number is not
// two digits, so a catalogue fault never becomes part of a filter.
std::string OfferField(frame::Program& p, std::string_view unit);

// The field of a binding "table.field" (the whole text when it names no table).
std::string FieldOf(std::string_view binding);

// The keys of the chosen unit's control table (the tbltable row named by the chosen tblanaly row's
// ctbleanal): its child keys up to the first blank one, then its uniqueid when not blank. Empty
// when no unit is chosen or the table has no row. Every table is left as it was.
std::vector<std::string> ControlTableKeys(frame::Program& p);

// Calls `row` on every record of tbltable, read through a work area of its own under `alias` (so
// the screens' tbltable keeps its filter and record) that is closed afterwards; `row` returns false
// to stop.
void ForEachTableLink(frame::Program& p, const std::string& alias,
                      const std::function<bool(engine::WorkArea&)>& row);

// Whether a code may be written into a filter as it stands: letters and digits only.
bool IsPlainName(std::string_view text);

}  // namespace velk::definition

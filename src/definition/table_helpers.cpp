/*
 * Looks up the chosen unit of analysis and what the catalogue tables hold for it, and supplies the
 * small field and name helpers around that. The chosen row of tblanaly leads by its ctbleanal to a
 * row of tbltable, whose keys are then collected. Scans of tbltable run in a separate work area,
 * so its alias must not be one already in use.
 */
#include "definition/table_helpers.h"

#include "frame/guards.h"
#include "frame/program.h"

namespace velk::definition {

void SetEvery(engine::WorkArea& a, std::string_view field, bool value) {
  // Copied before the filter is cleared, since the text is needed again afterwards.
  std::string filter = a.filter();
  a.SetFilter("");
  a.ReplaceAll({{std::string(field), value ? ".T." : ".F."}});
  a.SetFilter(filter);
}

std::string ChosenUnit(frame::Program& p) {
  engine::WorkArea& units = p.session.Area("tblanaly");
  frame::TableState keep(units);
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    if (LogicalOf(units, "lchosen")) return TextOf(units, "cunitanno");
  }
  return {};
}

std::string FieldOf(std::string_view binding) {
  // Splits at the first dot: "tblvarbi.v_name" gives "v_name".
  const size_t dot = binding.find('.');
  return std::string(dot == std::string::npos ? binding : binding.substr(dot + 1));
}

bool IsPlainName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

std::string OfferField(frame::Program& p, std::string_view unit) {
  if (unit.size() != 2 || !IsPlainName(unit)) return {};
  return std::string(p.g.gllongitudinal ? "LUAnalyl" : "LUAnaly") + std::string(unit);
}

std::vector<std::string> ControlTableKeys(frame::Program& p) {
  std::vector<std::string> names;
  std::string control;
  {
    engine::WorkArea& units = p.session.Area("tblanaly");
    frame::TableState keep(units);
    for (units.GoTop(); !units.Eof(); units.Skip()) {
      if (LogicalOf(units, "lchosen")) {
        control = TextOf(units, "ctbleanal");
        break;
      }
    }
  }
  if (control.empty()) return names;
  ForEachTableLink(p, "tbltablekeys", [&](engine::WorkArea& tables) {
    // True moves on to the next record; the false below ends the scan at the first matching table.
    if (TextOf(tables, "tablename") != control) return true;
    for (const char* key : {"chldkey1", "Chldkey2", "Chldkey3"}) {
      std::string name = TextOf(tables, key);
      // A blank key ends the child keys, but uniqueid is still read after the loop.
      if (name.empty()) break;
      names.push_back(name);
    }
    if (std::string id = TextOf(tables, "uniqueid"); !id.empty()) names.push_back(id);
    return false;
  });
  return names;
}

void ForEachTableLink(frame::Program& p, const std::string& alias,
                      const std::function<bool(engine::WorkArea&)>& row) {
  engine::WorkArea& tables = p.session.Use(
      "tbltable", {.mode = engine::dbf::OpenMode::kShared, .alias = alias, .select = false});
  // Closes the area on an early stop and when `row` throws. It is declared after Use, so it exists
  // only once the area is open.
  struct CloseAfter {
    engine::Session& s;
    std::string alias;
    ~CloseAfter() { s.Close(alias); }
  } close_after{p.session, alias};
  for (tables.GoTop(); !tables.Eof(); tables.Skip()) {
    if (!row(tables)) break;
  }
}

}  // namespace velk::definition

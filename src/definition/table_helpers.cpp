#include "definition/table_helpers.h"

#include "frame/text.h"

namespace velk::definition {

std::string TextOf(engine::WorkArea& a, std::string_view field) {
  engine::Value v = a.Get(field);
  return v.is_text() ? frame::RTrim(v.text()) : std::string();
}

bool LogicalOf(engine::WorkArea& a, std::string_view field) {
  engine::Value v = a.Get(field);
  return v.is_logical() && v.logical();
}

void SetEvery(engine::WorkArea& a, std::string_view field, bool value) {
  std::string filter = a.filter();
  a.SetFilter("");
  a.ReplaceAll({{std::string(field), value ? ".T." : ".F."}});
  a.SetFilter(filter);
}

std::string ChosenUnit(frame::Program& p) {
  engine::WorkArea& units = p.session.Area("tblanaly");
  const uint32_t at = units.Eof() ? 0 : units.Recno();
  const std::string filter = units.filter();
  units.SetFilter("");
  std::string unit;
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    if (LogicalOf(units, "lchosen")) {
      unit = TextOf(units, "cunitanno");
      break;
    }
  }
  units.SetFilter(filter);
  if (at != 0) {
    units.Go(at);
  } else {
    units.GoBottom();
    if (!units.Eof()) units.Skip();
  }
  return unit;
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

}  // namespace velk::definition

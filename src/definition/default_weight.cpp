#include "definition/default_weight.h"

#include <algorithm>

#include "definition/selection_rules.h"
#include "definition/table_helpers.h"
#include "frame/guards.h"
#include "frame/program.h"

namespace velk::definition {
namespace {

int Block(const std::string& year) {
  int y = 0;
  for (char c : year) {
    if (c < '0' || c > '9') return -1000;  // no year: a block of its own
    y = y * 10 + (c - '0');
  }
  return (y - 1993) / 3;
}

std::string ByYears(frame::Program& p, const std::string& unit_table) {
  frame::TableState keep(p.session.Area("tblyear"));
  engine::WorkArea& years = p.session.Area("tblyear");
  years.SetFilter("");
  std::string lowest, highest;
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    if (!LogicalOf(years, "lchosen")) continue;
    const std::string y = TextOf(years, "cyear");
    if (lowest.empty() || y < lowest) lowest = y;
    if (highest.empty() || y > highest) highest = y;
  }
  if (highest.empty()) return "ilgwt26";
  if (unit_table == "marstat" || unit_table == "certifct") lowest = highest;
  return Block(lowest) == Block(highest) ? "ilwcp26" : "ilgwt26";
}

}  // namespace

void defaultweight(frame::Program& p, std::string& cDefaultwgt) {
  std::string unit_table, csweight;
  {
    engine::WorkArea& units = p.session.Area("tblanaly");
    const std::string filter = units.filter();
    units.SetFilter("");
    uint32_t chosen = 0;
    for (units.GoTop(); !units.Eof(); units.Skip()) {
      if (!LogicalOf(units, "lchosen")) continue;
      chosen = units.Recno();
      unit_table = TextOf(units, "ctbleanal");
      engine::Value w = units.Get("csweight");
      csweight = w.is_text() ? w.text() : std::string();
      break;
    }
    units.SetFilter(filter);
    if (chosen != 0) {
      units.Go(chosen);
    } else {
      units.GoBottom();
      if (!units.Eof()) units.Skip();
    }
  }
  {
    frame::TableState keep(p.session.Area("tblvarbi"));
    const frame::AnalysisType type = frame::AnalysisOf(p.g);
    if (type == frame::AnalysisType::kByYears) {
      cDefaultwgt = ByYears(p, unit_table);
    } else if (type == frame::AnalysisType::kByPanel) {
      cDefaultwgt = p.g.gcPanel.find('+') != std::string::npos ? "ilwcp26" : "ilgwt26";
    } else if (unit_table == "loadcntl") {
      bool labour = false;
      checklabourvar(p, labour);
      cDefaultwgt = labour ? "ilbwt26" : "icswt26";
    } else {
      cDefaultwgt = csweight;
    }
  }
  p.session.Select("tblvarbi");
}

}  // namespace velk::definition

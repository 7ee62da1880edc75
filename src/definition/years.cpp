#include "definition/years.h"

#include <algorithm>
#include <optional>

#include "definition/commands.h"
#include "definition/table_helpers.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/screen.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

constexpr int kFirstPanelBaseline = 1992;

std::optional<int> NumberOf(std::string_view text) {
  std::string t = frame::AllTrim(text);
  if (t.empty() || t.size() > 6 ||
      !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoi(t);
}

bool PanelMode(const frame::Program& p) {
  return frame::AnalysisOf(p.g) == frame::AnalysisType::kByPanel;
}

// The panel part of a tblPanel label: "2+3 (1999-2001)" gives "2+3".
std::string PanelPart(std::string_view label) {
  std::string t = frame::AllTrim(label);
  size_t bracket = t.find('(');
  return frame::RTrim(bracket == std::string::npos ? t : t.substr(0, bracket));
}

uint32_t CountChosen(engine::WorkArea& a) { return a.Count("lchosen"); }

// Chosen variables over the whole dictionary, whatever the variables screen lists.
uint32_t ChosenVariables(frame::Program& p) {
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  const std::string filter = vars.filter();
  const uint32_t at = vars.Eof() ? 0 : vars.Recno();
  vars.SetFilter("");
  uint32_t n = CountChosen(vars);
  vars.SetFilter(filter);
  if (at != 0) {
    vars.Go(at);
  } else {
    vars.GoTop();
  }
  return n;
}

bool AnyLiveRow(engine::WorkArea& a) {
  for (a.GoTop(); !a.Eof(); a.Skip()) {
    if (!a.Deleted()) return true;
  }
  return false;
}

void SwitchRestrictAndOrder(frame::Program& p, bool on) {
  for (std::string_view k : {"cmdrestrict", "cmdorderby"}) {
    if (on) {
      EnableCommand(p, k);
    } else {
      DisableCommand(p, k);
    }
  }
}

void PanelClick(QueryScreens& q, engine::WorkArea& panels) {
  frame::Program& p = q.p;
  engine::Session& s = p.session;
  const uint32_t clicked = panels.Recno();
  const std::string part = PanelPart(TextOf(panels, "cPanel"));
  engine::WorkArea& years = s.Area("tblyear");

  if (!LogicalOf(panels, "lchosen")) {
    bool keep = false;
    for (years.GoTop(); !years.Eof() && !keep; years.Skip()) {
      if (!LogicalOf(years, "lchosen")) continue;
      const uint32_t at = years.Recno();
      validatedeselectyear(q, TextOf(years, "cyear"), keep);
      years.Go(at);
    }
    if (keep) {
      frame::dispmess(p, "I00056");
      panels.Go(clicked);
      panels.Replace("lchosen", engine::Value::Logical(true));
    } else {
      SetEvery(years, "lchosen", false);
      p.g.gcPanel.clear();
    }
    return;
  }

  bool accepted = CountChosen(panels) == 1;
  if (!accepted && !AnyLiveRow(s.Area("tblwhere")) && !AnyLiveRow(s.Area("tblordby"))) {
    SetEvery(panels, "lchosen", false);
    accepted = true;
  }
  panels.Go(clicked);
  if (accepted) {
    panels.Replace("lchosen", engine::Value::Logical(true));
    p.g.gcPanel = part;
    setpanelyears(q);
  } else {
    panels.Replace("lchosen", engine::Value::Logical(false));
    frame::dispmess(p, "I00057");
  }
}

}  // namespace

void setyeargrid(QueryScreens& q) {
  q.s.year_grid = YearGrid::kYears;
  Redraw(q, Part::kYears);
}

void setpanelgrid(QueryScreens& q) {
  q.s.year_grid = YearGrid::kPanels;
  Redraw(q, Part::kYears);
}

void setpanelyears(QueryScreens& q) {
  frame::Program& p = q.p;
  engine::WorkArea& years = p.session.Area("tblyear");
  std::optional<int> latest;
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    years.Replace("lchosen", engine::Value::Logical(false));
    if (auto y = NumberOf(TextOf(years, "cyear")); y && (!latest || *y > *latest)) latest = y;
  }
  const std::string& panel = p.g.gcPanel;
  const size_t plus = panel.find('+');
  std::optional<int> first, last;
  if (plus == std::string::npos) {
    if (auto n = NumberOf(panel)) {
      first = kFirstPanelBaseline + 3 * (*n - 1);
      last = *first + 6;
    }
  } else if (auto p1 = NumberOf(panel.substr(0, plus)), p2 = NumberOf(panel.substr(plus + 1));
             p1 && p2) {
    first = kFirstPanelBaseline + 3 * (*p2 - 1);
    last = kFirstPanelBaseline + 3 * (*p1 - 1) + 6;
  }
  if (first && latest) {
    last = std::min(*last, *latest);
    for (years.GoTop(); !years.Eof(); years.Skip()) {
      auto y = NumberOf(TextOf(years, "cyear"));
      if (y && *y >= *first && *y <= *last) {
        years.Replace("lchosen", engine::Value::Logical(true));
      }
    }
  }
  years.GoTop();
}

void validatedeselectyear(QueryScreens& q, std::string_view year, bool& lselected) {
  frame::Program& p = q.p;
  engine::WorkArea& sorts = p.session.Area("tblordby");
  engine::WorkArea& wheres = p.session.Area("tblwhere");
  lselected = false;
  const std::string y = frame::RTrim(year);

  bool sorted = false;
  for (sorts.GoTop(); !sorts.Eof() && !sorted; sorts.Skip()) {
    sorted = !sorts.Deleted() && TextOf(sorts, "cyear") == y;
  }
  bool restricted = false;
  for (wheres.GoTop(); !wheres.Eof() && !restricted; wheres.Skip()) {
    restricted = !wheres.Deleted() && TextOf(wheres, "cwhereline").find(y) != std::string::npos;
  }
  const bool years_mode = frame::AnalysisOf(p.g) != frame::AnalysisType::kByPanel;

  if (restricted) {
    if (years_mode) frame::dispmess(p, "I00024");
    lselected = true;
  } else if (sorted) {
    if (!years_mode) {
      lselected = true;
    } else {
      frame::dispmess(p, "W00002");
      if (p.g.gndispcode == frame::kAnswerOk) {
        for (sorts.GoTop(); !sorts.Eof(); sorts.Skip()) {
          if (TextOf(sorts, "cyear") == y) sorts.Delete();
        }
        sorts.Pack();
      } else {
        lselected = true;
      }
    }
  }
  sorts.GoTop();
  wheres.GoTop();
}

void disableyear(QueryScreens& q) {
  frame::Program& p = q.p;
  if (frame::AnalysisOf(p.g) != frame::AnalysisType::kByYears) return;
  if (q.view != nullptr) q.view->DetachYears();
  engine::WorkArea& years = p.session.Area("tblyear");
  years.SetFilter("");
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    if (TextOf(years, "cyear") < kFirstLongitudinalYear) {
      years.Replace("lvalid", engine::Value::Logical(false));
    }
  }
  years.SetFilter("lvalid");
  years.GoTop();
  if (q.view != nullptr) q.view->AttachYears();
}

bool Grdyear_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  engine::Session& s = p.session;
  const bool panels_listed = q.s.year_grid == YearGrid::kPanels;
  engine::WorkArea& rows = s.Area(panels_listed ? "tblPanel" : "tblyear");
  const uint32_t clicked = rows.Recno();
  const bool ticked = LogicalOf(rows, "lchosen");

  frame::recordcurrentdbf(p, "lnyeararea", "lnyearrecno", "lcyearfilter");
  const uint32_t variables = ChosenVariables(p);

  if (!p.g.gllongitudinal) {
    SwitchRestrictAndOrder(p, variables > 0);
  } else {
    if (!PanelMode(p)) {
      if (!ticked) {
        bool keep = false;
        validatedeselectyear(q, TextOf(rows, "cyear"), keep);
        if (keep) {
          rows.Go(clicked);
          rows.Replace("lchosen", engine::Value::Logical(true));
        }
      }
    } else {
      PanelClick(q, rows);
    }
    const uint32_t years = CountChosen(s.Area("tblyear"));
    SwitchRestrictAndOrder(p, years > 0 && variables > 0);
  }

  rows.Go(clicked);
  const bool accepted = LogicalOf(rows, "lchosen") == ticked;
  Redraw(q, Part::kYears);
  Changed(p, true);
  frame::restorecurrentdbf(p, "lnyeararea", "lnyearrecno", "lcyearfilter", "Grdyear.Click");
  RedrawMenu(p);
  return accepted;
}

}  // namespace velk::definition

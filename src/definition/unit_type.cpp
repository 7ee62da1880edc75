/*
 * Handles a change of unit or type by asking about unsaved changes first, then resetting the query
 * and refiltering the lists that depend on the choice. The list handlers share unit_item, the
 * position in the filtered tblanaly, and the remembered gcnounitanal and gnlistid, which a refused
 * change restores. The type handler restores from the globals instead, so it must not alter them
 * before the answer is in.
 */
#include "definition/unit_type.h"

#include <sstream>

#include "definition/newquery.h"
#include "definition/table_helpers.h"
#include "definition/years.h"
#include "frame/data_dir.h"
#include "frame/messages.h"
#include "frame/screen.h"

namespace velk::definition {
namespace {

// Puts tblanaly on the unit that list item `item` shows; false when there is no such item.
bool GoToItem(engine::WorkArea& units, int item) {
  // Counts only rows the filter shows, so item 2 is the second visible unit whatever its record
  // number. Item 0 or one past the last leaves the pointer at end of file.
  int n = 0;
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    if (++n == item) return true;
  }
  return false;
}

// Marks `unit` as the only chosen one and leaves the pointer on it (end of file when it is not
// listed).
void ChooseUnit(engine::WorkArea& units, std::string_view unit) {
  SetEvery(units, "lchosen", false);
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    if (TextOf(units, "cunitanno") == unit) {
      units.Replace("lchosen", engine::Value::Logical(true));
      return;
    }
  }
}

// An empty filter would show every row, so a unit without an offer field gets .F., which shows
// none.
std::string Offered(QueryScreens& q, std::string_view unit) {
  std::string field = OfferField(q.p, unit);
  return field.empty() ? ".F." : field;
}

// Compares whole blank-separated words: in "1989 1990" the year "1990" is found, but "199" is not.
bool InBadYears(std::string_view badyears, std::string_view year) {
  std::istringstream in{std::string(badyears)};
  for (std::string y; in >> y;) {
    if (y == year) return true;
  }
  return false;
}

}  // namespace

void FilterThemes(QueryScreens& q) {
  engine::WorkArea& themes = q.p.session.Area("tbltheme");
  themes.SetFilter(Offered(q, ChosenUnit(q.p)));
  themes.GoTop();
}

void CboUnitanal_DropDown(QueryScreens& q) {
  engine::WorkArea& units = q.p.session.Area("tblanaly");
  q.p.g.gcnounitanal = TextOf(units, "cunitanno");
  q.p.g.gnlistid = q.s.unit_item;
  q.s.unit_list_opened = true;
}

void CboUnitanal_Click(QueryScreens& q, int item) {
  frame::Program& p = q.p;
  engine::WorkArea& units = p.session.Area("tblanaly");
  if (!q.s.unit_list_opened) {
    // Picked from the keyboard: the unit in force is the chosen one.
    p.g.gcnounitanal = ChosenUnit(p);
    p.g.gnlistid = q.s.unit_item;
  }
  // Cleared even when the item turns out not to exist, so that the next keyboard pick takes the
  // unit in force afresh.
  q.s.unit_list_opened = false;
  if (!GoToItem(units, item)) return;
  q.s.unit_item = item;

  if (p.save_button_enabled) {
    frame::dispmess(p, "W00003");
    if (p.g.gndispcode != frame::kAnswerOk) {
      // Both the tick and the item number go back, and the pointer follows them, because the pick
      // had already moved it.
      ChooseUnit(units, p.g.gcnounitanal);
      q.s.unit_item = p.g.gnlistid;
      GoToItem(units, q.s.unit_item);
      Redraw(q, Part::kUnits);
      return;
    }
  }

  // Read while the pointer is still on the picked row; everything after the reset works from this
  // copy.
  const std::string unit = TextOf(units, "cunitanno");
  newquery(q, "UNITANAL");
  ChooseUnit(units, unit);
  if (units.Eof()) GoToItem(units, q.s.unit_item);

  // Has to run before the theme code is read below, since it puts tbltheme on the first offered
  // theme.
  FilterThemes(q);
  engine::WorkArea& themes = p.session.Area("tbltheme");
  engine::WorkArea& subthemes = p.session.Area("tblsthem");
  const std::string parent = TextOf(themes, "ct_code");
  // The sub themes of the theme the list starts on; a code that is not plain matches nothing.
  subthemes.SetFilter(IsPlainName(parent)
                          ? Offered(q, unit) + " AND RTRIM(Cpar_tcode) == \"" + parent + "\""
                          : std::string(".F."));
  subthemes.GoTop();
  Redraw(q, Part::kThemes);
  Redraw(q, Part::kSubthemes);

  if (unit == "07" || unit == "08" || unit == "11") {
    frame::dispmess(p, "I00051");
    frame::dispmess(p, "I00060");
  }
}

std::vector<std::string> UnitItems(QueryScreens& q) {
  std::vector<std::string> items;
  engine::WorkArea* units = q.p.session.Find("tblanaly");
  if (units == nullptr) return items;
  std::string field = Property(q, "FrmSubtheme.CboUnitanal.RowSource");
  // A RowSource of "tblanaly.cunitanno" becomes "cunitanno"; one without a dot is used as it is.
  if (const size_t dot = field.find('.'); dot != std::string::npos) field.erase(0, dot + 1);
  // 0 stands for end of file. No move back is needed then, because the loop itself ends there.
  const uint32_t at = units->Eof() ? 0 : units->Recno();
  for (units->GoTop(); !units->Eof(); units->Skip()) items.push_back(TextOf(*units, field));
  if (at != 0) units->Go(at);
  return items;
}

void opgTypeAnal_Init(QueryScreens& q) {
  q.s.type_value = kCrossSectional;
  q.p.g.gllongitudinal = false;
}

void opgTypeAnal_InteractiveChange(QueryScreens& q, int value) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  q.s.type_value = value;
  if (p.save_button_enabled) {
    frame::dispmess(p, "W00004");
    if (g.gndispcode != frame::kAnswerOk) {
      // The globals still describe the type in force here, so the option group's value can be
      // derived back from them.
      q.s.type_value = TypeValueOf(frame::AnalysisOf(g));
      Redraw(q, Part::kType);
      return;
    }
  }

  // The years: before 1992 cross-sectional data only.
  engine::WorkArea& years = p.session.Area("tblyear");
  // The filter is lifted so that the loop also reaches years it was hiding.
  years.SetFilter("");
  g.gllongitudinal = value != kCrossSectional;
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    const std::string y = TextOf(years, "cyear");
    // Text comparison orders four-digit years correctly. Years from the first longitudinal one on
    // keep their lvalid.
    if (y >= kFirstLongitudinalYear) continue;
    // A bad year is invalid under every type. Any other early year, say 1990, is valid for type 1
    // and invalid for types 2 and 3.
    years.Replace("lvalid",
                  engine::Value::Logical(!g.gllongitudinal && !InBadYears(g.gcBadyears, y)));
  }
  frame::setyearrange(p);
  years.GoTop();
  g.gcPanel = value == kLongitudinalPanel ? std::string() : std::string("0");
  if (value == kLongitudinalPanel) {
    setpanelgrid(q);
  } else {
    setyeargrid(q);
  }

  // The units of the new type, the combo on the first.
  engine::WorkArea& units = p.session.Area("tblanaly");
  units.SetFilter(g.gllongitudinal ? "llong" : "lcross");
  units.GoTop();
  // Item numbers count filtered rows, so the old one means nothing under the new filter.
  q.s.unit_item = 1;
  Redraw(q, Part::kUnits);

  newquery(q, "OPGTYPEANAL");
  // Comes last because the themes offered depend on both the type and the unit settled above.
  FilterThemes(q);
  Redraw(q, Part::kThemes);
}

}  // namespace velk::definition

// The sort order page of the Query Wizard: an ordered list of sort keys (rows of tblordby), each a
// result column with a direction, and the lorderby flags of the variables that cannot be added
// again.

#include <algorithm>

#include "definition/wizard.h"
#include "definition/wizard_detail.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/rows.h"

namespace velk::definition {
namespace {

using frame::LogicalOf;
using frame::TextOf;

// The variables that can still be added: chosen and not lorderby, by name.
void RebuildFields(Wizard& w) {
  // Collected through a pair per row, so the flag is read together with the name and the table
  // itself is not changed.
  std::vector<std::string> names;
  for (
      auto& [name, ok] : frame::ReadRows(w.p.session.Area("tblvarbi"), [](engine::WorkArea& a) {
        return std::pair{TextOf(a, "v_name"), LogicalOf(a, "lchosen") && !LogicalOf(a, "lorderby")};
      })) {
    if (ok) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  w.o.fields = std::move(names);
  // The index belongs to the list just replaced, so it is dropped. Until a row is picked again,
  // the Add button finds -1 and returns without adding.
  w.o.field_item = -1;
}

// Clears the filter first, because the variable may lie outside the rows the filter shows. The
// first row with the name is written and the search ends there; an unknown name changes nothing.
void SetOrderBy(frame::Program& p, std::string_view name, bool on) {
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  frame::TableState keep(vars);
  vars.SetFilter("");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    if (TextOf(vars, "v_name") == name) {
      vars.Replace("lorderby", engine::Value::Logical(on));
      return;
    }
  }
}

std::string LongName(Wizard& w, std::string_view name) {
  return detail::BoundLongName(w, "frmwhere.pageframe1.pgeordby.edtlname.controlsource",
                               ReadVariable(w.p, name));
}

// Rewrites the whole table in the order of the vector, so a key's position is its record order.
// The keys must be read out before the call, since Zap empties the table they came from.
void WriteKeys(frame::Program& p, const std::vector<OrderKey>& keys) {
  engine::WorkArea& o = p.session.Area("tblordby");
  o.Zap();
  for (const OrderKey& k : keys) {
    o.AppendBlank();
    o.Replace("cname", engine::Value::Text(k.cname));
    o.Replace("cyear", engine::Value::Text(k.cyear));
    o.Replace("cnameyear", engine::Value::Text(k.cnameyear));
    o.Replace("cascdesc", engine::Value::Text(k.cascdesc));
  }
}

// A wizard whose restrictions cannot run is not left.
bool MayClose(Wizard& w) {
  if (BracketsBalance(LiveRestrictions(w.p))) return true;
  frame::dispmess(w.p, "I00072");
  return false;
}

}  // namespace

// A position in this vector is what key_item and the item arguments of the handlers mean. The
// vector is a copy, so a handler that changes the table must also change its copy or read again.
std::vector<OrderKey> SortKeys(frame::Program& p) {
  return frame::ReadRows(p.session.Area("tblordby"), [](engine::WorkArea& a) {
    return OrderKey{TextOf(a, "cname"), TextOf(a, "cyear"), TextOf(a, "cnameyear"),
                    TextOf(a, "cascdesc")};
  });
}

void PgeOrdby_Activate(Wizard& w) {
  w.page = kPageOrder;
  RebuildFields(w);
  w.o.years.enabled = w.o.years.label_enabled = false;
  detail::Draw(w);
}

void PgeOrdby_Click(Wizard& w) {
  w.o.add = w.o.remove = false;
  detail::Draw(w);
}

void grdqueryflds_AfterRowColChange(Wizard& w, int item) {
  // An empty list or an item of -1 leaves the page as it was. The size is cast to int because an
  // unsigned comparison would turn -1 into a huge number.
  if (item < 0 || item >= static_cast<int>(w.o.fields.size())) return;
  w.o.field_item = item;
  w.o.long_name = LongName(w, w.o.fields[item]);
  if (w.p.g.gllongitudinal) updatecboyears(w);
  w.o.add = true;
  detail::Draw(w);
}

void grdordbyflds_AfterRowColChange(Wizard& w, int item) {
  const std::vector<OrderKey> keys = SortKeys(w.p);
  if (item < 0 || item >= static_cast<int>(keys.size())) return;
  w.o.key_item = item;
  w.o.long_name = LongName(w, keys[item].cname);
  if (w.p.g.gllongitudinal) w.o.years.enabled = false;
  w.o.remove = true;
  detail::Draw(w);
}

void grdordbyflds_Column1_Click(Wizard& w, int item) {
  std::vector<OrderKey> keys = SortKeys(w.p);
  if (item < 0 || item >= static_cast<int>(keys.size())) return;
  w.o.key_item = item;
  w.o.long_name = LongName(w, keys[item].cname);
  if (w.p.g.gllongitudinal) updatecboyears(w);
  frame::KeepCurrentArea keep(w.p.session);
  engine::WorkArea& o = w.p.session.Area("tblordby");
  // Items count live records, while record numbers also count deleted ones. With record 2 of 3
  // deleted, item 1 is record 3: record 1 makes live 0, record 2 is skipped before the increment,
  // and record 3 makes live 1.
  int live = -1;
  for (uint32_t r = 1; r <= o.RecCount(); ++r) {
    o.Go(r);
    if (o.Deleted() || ++live != item) continue;
    // A direction of "D" becomes "A"; anything else, a blank included, becomes "D".
    o.Replace("cascdesc", engine::Value::Text(TextOf(o, "cascdesc") == "D" ? "A" : "D"));
    break;
  }
  detail::Draw(w);
}

void PgeOrdby_CmdAdd_Click(Wizard& w) {
  frame::Program& p = w.p;
  // Nothing picked (an empty list, or no row picked since the opening): nothing to add.
  if (w.o.field_item < 0 || w.o.field_item >= static_cast<int>(w.o.fields.size())) return;
  const std::string name = w.o.fields[w.o.field_item];
  const VariableInfo v = ReadVariable(p, name);
  const bool longitudinal = p.g.gllongitudinal;
  // A year belongs to the key only when the result has one column per year for the variable. With
  // 1996 shown, age26 then gives the column age26_1996; otherwise the column is the bare name and
  // cyear stays blank.
  const bool by_year =
      longitudinal && detail::YearDependent(p, v.r_entity) && !w.o.years.years.empty();
  const std::string year = by_year ? w.o.years.Shown() : std::string();
  const std::string column = year.empty() ? name : name + "_" + year;
  std::vector<OrderKey> keys = SortKeys(p);
  frame::KeepCurrentArea keep(p.session);
  // The test is made here for longitudinal queries because a variable stays on offer until its
  // years are used up. In a cross-sectional query the first key already takes it off the list.
  if (longitudinal && std::any_of(keys.begin(), keys.end(),
                                  [&](const OrderKey& k) { return k.cnameyear == column; })) {
    frame::dispmess(p, "I00022");
  } else {
    engine::WorkArea& o = p.session.Area("tblordby");
    o.AppendBlank();
    o.Replace("cname", engine::Value::Text(name));
    o.Replace("cyear", engine::Value::Text(year));
    o.Replace("cnameyear", engine::Value::Text(column));
    o.Replace("cascdesc", engine::Value::Text("A"));
    // The copy was read before the append, so the new key is added to it too and the count below
    // includes it.
    keys.push_back({name, year, column, "A"});
    const auto count =
        std::count_if(keys.begin(), keys.end(), [&](const OrderKey& k) { return k.cname == name; });
    // A variable sorted by year leaves the list once it has a key for each year. With nyears at 3,
    // the first two keys leave it on offer and the third sets lorderby; without a year the first
    // key does.
    if (!longitudinal || !by_year || count >= w.nyears) SetOrderBy(p, name, true);
    w.o.key_item = 0;
  }
  RebuildFields(w);
  w.o.add = false;
  detail::Draw(w);
}

void PgeOrdby_CmdRemove_Click(Wizard& w) {
  frame::Program& p = w.p;
  std::vector<OrderKey> keys = SortKeys(p);
  if (w.o.key_item < 0 || w.o.key_item >= static_cast<int>(keys.size())) return;
  // The name is copied out before the erase, which moves the later keys down into this position.
  const std::string name = keys[w.o.key_item].cname;
  keys.erase(keys.begin() + w.o.key_item);
  {
    frame::KeepCurrentArea keep(p.session);
    WriteKeys(p, keys);
    // The flag goes off even when other years of the variable keep their keys, since the year just
    // removed can be added again.
    SetOrderBy(p, name, false);
  }
  w.o.key_item = -1;
  RebuildFields(w);
  w.o.remove = false;
  detail::Draw(w);
}

void PgeOrdby_Cmdcancel_Click(Wizard& w) {
  // Tested before anything is put back, so a refused cancel keeps the user's edits.
  if (!MayClose(w)) return;
  frame::Program& p = w.p;
  {
    frame::KeepCurrentArea keep(p.session);
    WriteKeys(p, w.opening_order);
    engine::WorkArea& vars = p.session.Area("tblvarbi");
    frame::TableState state(vars);
    vars.SetFilter("");
    // Every variable is written, not just those touched on this page; one missing from the opening
    // map gets false. Keys and flags go back together because the list of fields depends on the
    // flags.
    for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
      auto it = w.opening_lorderby.find(TextOf(vars, "v_name"));
      vars.Replace("lorderby",
                   engine::Value::Logical(it != w.opening_lorderby.end() && it->second));
    }
  }
  hidefrmwhere(w);
}

// Nothing is written here: adding, removing and changing direction have already updated tblordby.
void PgeOrdby_CmdSaveOrder_Click(Wizard& w) {
  if (!MayClose(w)) return;
  hidefrmwhere(w);
}

}  // namespace velk::definition

/*
 * Opens the query wizard on its restriction or its order page, closes it, and supplies the lookups
 * both pages share. Opening reads the chosen variables, notes the restrictions and sort keys for
 * Cancel and blocks the commands in kWizardCommands before a page is activated; hidefrmwhere
 * releases them and returns to the screen the user came from. InstallWizard connects the captions
 * and the two commands, and the Wizard must live as long as these can be called, since they hold a
 * reference to it.
 */
#include "definition/wizard.h"

#include <algorithm>

#include "definition/commands.h"
#include "definition/themes.h"
#include "definition/wizard_detail.h"
#include "engine/value/cp1252.h"
#include "frame/enabling.h"
#include "frame/guards.h"
#include "frame/language.h"
#include "frame/rows.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

using frame::LogicalOf;
using frame::TextOf;

// The keys must be in lower case, because WizardProperty lowers the path it is asked for before it
// looks; a key with a capital would not be found. Each Wizard starts with its own copy, so a
// change of text leaves these values untouched.
const std::map<std::string, std::string>& DesignCaptions() {
  static const std::map<std::string, std::string> values = {
      {"frmwhere.caption", "Query Wizard"},
      {"frmwhere.pageframe1.pgeordby.caption", "Order Query"},
      {"frmwhere.pageframe1.pgerestrict.caption", "Restrict Query"},
      {"frmwhere.pageframe1.pgerestrict.restrictinstr.controlsource", "tblsctxt.restricttxt_e"},
      {"frmwhere.pageframe1.pgerestrict.lblfield.caption", "Fields:"},
      {"frmwhere.pageframe1.pgerestrict.edtlname.controlsource", "tblvarbi.v_longe"},
      {"frmwhere.pageframe1.pgerestrict.lbloperator.caption", "Operator:"},
      {"frmwhere.pageframe1.pgerestrict.cbooperator.rowsource", "tbloper.valuee"},
      {"frmwhere.pageframe1.pgerestrict.lblvalue.caption", "Value:"},
      {"frmwhere.pageframe1.pgerestrict.lblyear.caption", "Years:"},
      {"frmwhere.pageframe1.pgerestrict.cmdandor.caption", "AND"},
      {"frmwhere.pageframe1.pgerestrict.cmdlbracket.caption", "("},
      {"frmwhere.pageframe1.pgerestrict.cmdrbracket.caption", ")"},
      {"frmwhere.pageframe1.pgerestrict.cmdremove.caption", "Remove"},
      {"frmwhere.pageframe1.pgerestrict.cmdadd.caption", "Add"},
      {"frmwhere.pageframe1.pgerestrict.cmdcancel.caption", "Cancel"},
      {"frmwhere.pageframe1.pgerestrict.cmdsaverestriction.caption", "Save Restriction"},
      {"frmwhere.pageframe1.pgeordby.orderinstr.controlsource", "tblsctxt.ordertxt_e"},
      {"frmwhere.pageframe1.pgeordby.lblselected.caption", "Selected File Fields:"},
      {"frmwhere.pageframe1.pgeordby.cmdadd.caption", "Add>>"},
      {"frmwhere.pageframe1.pgeordby.cmdremove.caption", "<<Remove"},
      {"frmwhere.pageframe1.pgeordby.edtlname.controlsource", "tblvarbi.v_longe"},
      {"frmwhere.pageframe1.pgeordby.lblyear.caption", "Years:"},
      {"frmwhere.pageframe1.pgeordby.cmdcancel.caption", "Cancel"},
      {"frmwhere.pageframe1.pgeordby.cmdsaveorder.caption", "Save Order"},
  };
  return values;
}

// The commands the wizard takes while it is open.
constexpr std::string_view kWizardCommands[] = {
    "cmdrestrict",    "cmdorderby", "cmdopenquery", "cmdsavequery", "cmdsaveasquery",
    "cmdviewresults", "cmdpreview", "cmdfind",      "mnuview",      "cmddatadir",
    "cmdbrowse",      "mnutables",  "cmdnewquery"};

// The forms disabled here are enabled again by hidefrmwhere, so closing the wizard by another
// route would leave them blocked.
void OpenWizard(Wizard& w, int page) {
  frame::setlang2(w.p);
  frame::changed(w.p, true);
  frame::disableforms(w.p);
  frmwhere_Show(w, page);
}

}  // namespace

Wizard::Wizard(QueryScreens& screens) : q(screens), p(screens.p), properties(DesignCaptions()) {}

void InstallWizard(Wizard& w) {
  for (const auto& [path, value] : w.properties) {
    // The path is copied into the handler, which runs long after the loop. It writes under the
    // same lower-case key that WizardProperty reads.
    w.p.paths.Add(path, [&w, key = path](std::string_view text) {
      w.properties[key] = std::string(text);
      detail::Draw(w);
    });
  }
  w.p.commands.SetClick("cmdrestrict", [&w] { cmdrestrict_Click(w); });
  w.p.commands.SetClick("cmdorderby", [&w] { cmdorderby_Click(w); });
}

// An unknown path gives an empty string, the same as a property that is set to nothing.
std::string WizardProperty(const Wizard& w, std::string_view path) {
  auto it = w.properties.find(engine::Cp1252Lower(path));
  return it == w.properties.end() ? std::string() : it->second;
}

void cmdrestrict_Click(Wizard& w) { OpenWizard(w, kPageRestrict); }
void cmdorderby_Click(Wizard& w) { OpenWizard(w, kPageOrder); }

namespace detail {

// Without a view there is nothing to draw, so the wizard's logic can run without a form.
void Draw(Wizard& w) {
  if (w.view != nullptr) w.view->Redraw();
}

std::vector<std::string> ChosenVariables(frame::Program& p) {
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  return ReadChosen(vars);
}

// The names come in the order of the rows read, which matters to frmwhere_Show: the first becomes
// the field of the restriction page when the former one is gone.
std::vector<std::string> ReadChosen(engine::WorkArea& vars) {
  std::vector<std::string> names;
  for (auto& [name, chosen] : frame::ReadRows(vars, [](engine::WorkArea& a) {
         return std::pair{TextOf(a, "v_name"), LogicalOf(a, "lchosen")};
       })) {
    if (chosen) names.push_back(name);
  }
  return names;
}

// A year needs both marks: one that is chosen but not valid is left out.
std::vector<std::string> ChosenYears(frame::Program& p) {
  std::vector<std::string> years;
  for (auto& [year, chosen] : frame::ReadRows(p.session.Area("tblyear"), [](engine::WorkArea& a) {
         return std::pair{TextOf(a, "cyear"), LogicalOf(a, "lchosen") && LogicalOf(a, "lvalid")};
       })) {
    if (chosen) years.push_back(year);
  }
  // Sorting through reverse iterators puts the newest year first: 1996 and 1997 become 1997, 1996.
  // Comparing as text is enough, as the years have four digits.
  std::sort(years.rbegin(), years.rend());
  return years;
}

// Tells whether the table named r_entity is marked islong. A name that is empty or not listed
// counts as not dependent on the year.
bool YearDependent(frame::Program& p, std::string_view r_entity) {
  if (r_entity.empty()) return false;
  const std::string alias = "tbltablewhere";
  // Opened under an alias of its own and not selected, so the search does not move the pointer of
  // a tbltable open elsewhere or change the current area.
  engine::WorkArea& t = p.session.Use(
      "tbltable", {.mode = engine::dbf::OpenMode::kShared, .alias = alias, .select = false});
  bool islong = false;
  for (t.GoTop(); !t.Eof(); t.Skip()) {
    if (TextOf(t, "tablename") == r_entity) {
      islong = LogicalOf(t, "islong");
      // Leaves the loop and not the function, so that the extra alias is closed on a match too.
      break;
    }
  }
  p.session.Close(alias);
  return islong;
}

// Takes the word from the translation rows in the chosen language. If no row fits, the English
// word stands in: AND for 1, OR for any other value.
std::string JoinWord(frame::Program& p, int value) {
  for (const frame::TransRow& row : frame::ReadTransRows(p)) {
    if (row.valueno == value && frame::SameNoCase(row.property, frame::kAndOrPath)) {
      return frame::RowText(p, row, p.chosenlang);
    }
  }
  return value == 1 ? "AND" : "OR";
}

// The last letter of the bound field decides: tblvarbi.v_longe ends in e and gives long_e, while a
// field ending in f gives long_f. An empty binding also gives long_e, and it is tested first
// because back() must not be called on an empty string.
std::string BoundLongName(const Wizard& w, std::string_view binding_path, const VariableInfo& v) {
  const std::string field = frame::RTrim(WizardProperty(w, binding_path));
  const bool french = !field.empty() && (field.back() == 'f' || field.back() == 'F');
  return french ? v.long_f : v.long_e;
}

}  // namespace detail

void frmwhere_Show(Wizard& w, int page) {
  frame::Program& p = w.p;
  frame::KeepCurrentArea keep(p.session);
  w.r.fields = detail::ChosenVariables(p);
  // The field last used is kept as long as it is still chosen. Otherwise the first chosen variable
  // takes its place, or none if nothing is chosen.
  if (std::find(w.r.fields.begin(), w.r.fields.end(), w.r.field) == w.r.fields.end()) {
    w.r.field = w.r.fields.empty() ? std::string() : w.r.fields.front();
  }
  for (std::string_view key : kWizardCommands) frame::disabletoolbutton(p, key);
  RedrawMenu(p);

  // What each page's Cancel puts back.
  w.opening_where.clear();
  for (const WhereLine& l : LiveRestrictions(p)) {
    w.opening_where.push_back({l.candor, l.cwhereline, l.nandor, l.nnolbrack, l.nnorbrack});
  }
  w.opening_order = SortKeys(p);
  // The map outlives the wizard's closing, so it is emptied first; variables no longer chosen
  // would otherwise keep their old flags in it.
  w.opening_lorderby.clear();
  for (auto& [name, flags] : frame::ReadRows(p.session.Area("tblvarbi"), [](engine::WorkArea& a) {
         return std::pair{TextOf(a, "v_name"),
                          std::pair{LogicalOf(a, "lchosen"), LogicalOf(a, "lorderby")}};
       })) {
    // Only chosen variables are noted, so a name missing from the map was not in the query on
    // opening.
    if (flags.first) w.opening_lorderby[name] = flags.second;
  }

  detail::OpeningButtons(w);
  w.p.g.glfirstrestrict = true;
  const bool longitudinal = p.g.gllongitudinal;
  for (YearList* y : {&w.r.years, &w.o.years}) {
    y->years = longitudinal ? detail::ChosenYears(p) : std::vector<std::string>{};
    y->item = 0;
    y->shown = longitudinal;
    y->enabled = y->label_enabled = longitudinal;
  }
  // No field is picked on the order page yet, so its list of years starts disabled even in a
  // longitudinal query, and updatecboyears decides once there is one. This must come after the
  // loop, which enables both lists alike.
  w.o.years.enabled = false;
  w.nyears = longitudinal ? static_cast<int>(w.r.years.years.size()) : 0;
  // Items count from 0 here, so -1 stands for no selection.
  w.o.field_item = w.o.key_item = -1;

  w.visible = true;
  // Set before the page is activated, because updatecboyears goes by w.page to find the list and
  // the field it works on.
  w.page = page;
  if (page == kPageRestrict) {
    Pgerestrict_Activate(w);
  } else {
    PgeOrdby_Activate(w);
  }
  detail::Draw(w);
}

void hidefrmwhere(Wizard& w) {
  frame::Program& p = w.p;
  // Has to come before ShowWherefrom: in the opposite order, this loop would enable Open and New
  // again after the variables screen had disabled them.
  for (std::string_view key : kWizardCommands) frame::enabletoolbutton(p, key);
  p.g.glfirstrestrict = true;
  frame::enableforms(p);
  w.visible = false;
  detail::Draw(w);
  // Through the screen's own Show, so the variables screen takes Open and New away again.
  ShowWherefrom(w.q);
  RedrawMenu(p);
}

// Enables the current page's list of years only if the field picked there comes from a
// year-dependent table. In a cross-sectional query it shows a notice and changes nothing.
void updatecboyears(Wizard& w) {
  if (!w.p.g.gllongitudinal) {
    w.p.screen.ShowWaitWindow("Error: inside .updatecboyears while cross-sectional");
    return;
  }
  YearList& y = w.page == kPageRestrict ? w.r.years : w.o.years;
  std::string name;
  if (w.page == kPageRestrict) {
    // The restriction page holds the field by name, the order page by position. A position outside
    // the list leaves the name empty, which counts as not dependent and spares the lookup of a
    // variable without a name.
    name = w.r.field;
  } else if (w.o.field_item >= 0 && w.o.field_item < static_cast<int>(w.o.fields.size())) {
    name = w.o.fields[w.o.field_item];
  }
  const bool dependent =
      !name.empty() && detail::YearDependent(w.p, ReadVariable(w.p, name).r_entity);
  y.enabled = y.label_enabled = dependent;
  // The restriction page goes back to its first item on every call. The order page does so only
  // when the list is switched off, so a year picked there survives the move from one
  // year-dependent field to another.
  if (w.page == kPageRestrict || !dependent) y.item = 0;
}

}  // namespace velk::definition

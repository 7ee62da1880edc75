/*
 * Lists variables of tblvarbi on the variables screen in two ways: the chosen ones, or one search
 * match at a time. The search shares q.s.find: frmFind_cmdFind_Click clears the old highlight,
 * searchfield leaves the new match there and returns its name, ShowFound narrows the list to that
 * name, and FindHighlight reads the texts back for drawing. lcontinue and last carry the place
 * from one search to the next. cmdfind_Click must come before hidefrmfind, which restores the
 * table state saved under the same three names.
 */
#include "definition/find.h"

#include <cmath>

#include "definition/commands.h"
#include "definition/table_helpers.h"
#include "definition/themes.h"
#include "definition/variables.h"
#include "engine/value/cp1252.h"
#include "frame/enabling.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

// The list shows the variable whose short name is ccurrentfilter; a blank matches none.
constexpr std::string_view kFoundFilter = "RTRIM(v_name) == RTRIM(ccurrentfilter)";

// The filter reads ccurrentfilter, so the name is set before the filter and GoTop use it. The
// filter stays in force afterwards; searchfield has to lift it before it can look further.
void ShowFound(frame::Program& p, const std::string& name) {
  p.g.named["ccurrentfilter"] = engine::Value::Text(name.empty() ? std::string(" ") : name);
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  vars.SetFilter(kFoundFilter);
  vars.GoTop();
}

struct Searched {
  std::string field;
  bool rewritten;  // false: the format and the length are marked, not rewritten
};

std::vector<Searched> SearchedFields(const QueryScreens& q) {
  const bool fr = frame::IsFrench(q.p.chosenlang);
  const std::string lang = fr ? "f" : "e";
  switch (q.s.find.scope) {
    case kScopeLongName:
      return {{"v_long" + lang, true}};
    case kScopeAll:
      return {{"v_name", true},        {"v_long" + lang, true},    {"v_desc" + lang, true},
              {"v_type" + lang, true}, {"v_format" + lang, false}, {"v_length", false}};
    default:
      return {{"v_name", true}};
  }
}

std::string FieldText(engine::WorkArea& vars, const std::string& field) {
  return field == "v_length" ? LengthText(vars.Get(field)) : TextOf(vars, field);
}

// Without as_is only the field text is capitalised here, so the caller must pass `search` in
// capitals already: "inc" would miss "atinc34".
bool Contains(std::string_view field_text, std::string_view search, bool as_is) {
  if (as_is) return field_text.find(search) != std::string_view::npos;
  return engine::Cp1252Upper(field_text).find(search) != std::string::npos;
}

// The scan resumes behind the inserted text. Replacing "26" by its own capitals, again "26", would
// otherwise find the same place for ever. `search` must not be empty, for the same reason.
std::string ReplaceExact(std::string text, std::string_view search, std::string_view by) {
  for (size_t at = text.find(search); at != std::string::npos;
       at = text.find(search, at + by.size())) {
    text.replace(at, search.size(), by);
  }
  return text;
}

// The highlight is held by the box, never written to the dictionary: a program killed while a
// match is shown leaves the catalogue as it was, and the rules that compare names see the real
// ones.
void restoretable(QueryScreens& q) {
  FindState& f = q.s.find;
  f.shown.clear();
  f.type_white = f.format_white = f.length_white = false;
}

void initfieldvariables(FindState& f) { f.shown.clear(); }

// One search step: from the record after the last match (lcontinue) or from the top, in the name
// index's order, the first variable with the search text in a searched field, its highlighted
// texts kept in the box's state. The short name found, as stored; empty when none.
std::string searchfield(QueryScreens& q) {
  FindState& f = q.s.find;
  std::string search = frame::AllTrim(f.text);
  const bool as_is = f.match_case;
  if (!as_is) search = engine::Cp1252Upper(search);
  const std::string highlight = engine::Cp1252Upper(search);
  engine::WorkArea& vars = q.p.session.Area("tblvarbi");
  // The list is still narrowed to the previous match, or to nothing; the search needs the whole
  // dictionary.
  vars.SetFilter("");
  const std::string order = vars.order();
  vars.SetOrder("v_name");
  // Without the Skip the last match would be found again. A record number of 0 or past the table's
  // end falls back to the top.
  if (f.lcontinue && f.last != 0 && f.last <= vars.RecCount()) {
    vars.Go(f.last);
    vars.Skip();
  } else {
    vars.GoTop();
  }
  const std::vector<Searched> fields = SearchedFields(q);
  std::string found;
  // A blank search ends the loop before the first record, so it counts as not found instead of
  // matching everything.
  for (; !vars.Eof() && !search.empty(); vars.Skip()) {
    bool any = false;
    for (const Searched& s : fields) any = any || Contains(FieldText(vars, s.field), search, as_is);
    if (!any) continue;
    f.last = vars.Recno();
    for (const Searched& s : fields) {
      const std::string text = FieldText(vars, s.field);
      if (!Contains(text, search, as_is)) continue;
      if (s.field.starts_with("v_format")) {
        f.format_white = true;
      } else if (s.field == "v_length") {
        f.length_white = true;
      } else {
        // With Match case only the exact occurrences change: "income" turns "Income, income" into
        // "Income, INCOME".
        f.shown[s.field] =
            as_is ? ReplaceExact(text, search, highlight) : substring(text, highlight);
        if (s.field.starts_with("v_type")) f.type_white = true;
      }
    }
    found = TextOf(vars, "v_name");
    break;
  }
  vars.SetOrder(order);
  if (found.empty()) initfieldvariables(f);
  return found;
}

void SetVariablesCaption(QueryScreens& q, std::string_view en, std::string_view fr, int row) {
  frame::Program& p = q.p;
  q.s.properties["frmvariables.caption"] =
      std::string(p.InLanguage(en, fr)) + p.g.gcfnamewithoutpath;
  p.g.gnVariablecaption = row;
  Redraw(q, Part::kTexts);
}

uint32_t CountChosen(frame::Program& p) {
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  frame::TableState keep(vars);
  return vars.Count("lchosen");
}

}  // namespace

std::optional<std::string> FindHighlight(const QueryScreens& q, uint32_t recno,
                                         std::string_view field) {
  const FindState& f = q.s.find;
  if (!f.visible || recno == 0 || recno != f.last) return std::nullopt;
  auto it = f.shown.find(engine::Cp1252Lower(field));
  if (it == f.shown.end()) return std::nullopt;
  return it->second;
}

// Halves round up: 12.5 becomes 13 and gives "13.0". A value that is not a number counts as 0 and
// gives "0.0".
std::string LengthText(const engine::Value& length) {
  const double v = length.is_number() ? length.number().ToDouble() : 0;
  return std::to_string(static_cast<long long>(std::floor(v + 0.5))) + ".0";
}

// Places are found in the capitalised copy and used in `out`, which works because both keep the
// length of `text`: "zinc10" with "INC" matches at 1 and gives "zINC10". An empty search returns
// the text unchanged; the loop would never end on it.
std::string substring(std::string_view text, std::string_view search) {
  std::string out(text);
  if (search.empty()) return out;
  const std::string upper = engine::Cp1252Upper(text), key = engine::Cp1252Upper(search);
  for (size_t at = upper.find(key); at != std::string::npos;
       at = upper.find(key, at + key.size())) {
    out.replace(at, search.size(), search);
  }
  return out;
}

void cmdpreview_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  if (CountChosen(p) == 0) return frame::dispmess(p, "I00002");
  // Saved before the area and its filter change, and only once the command is sure to go on.
  frame::recordcurrentdbf(p, "nvarselectselect", "nvarselectrecord", "cvarselectfilter");
  p.session.Select("tblvarbi");
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  vars.SetFilter("lchosen");
  p.g.GaCurrVariables.clear();
  for (vars.GoTop(); !vars.Eof(); vars.Skip())
    p.g.GaCurrVariables.push_back(TextOf(vars, "v_name"));
  vars.GoTop();
  q.s.variables_previous = false;
  q.s.variables_ok_cancel = true;
  SetVariablesCaption(q, "Listing of Selected Variables: ", "Liste des variables choisies: ", 3);
  FrmVariables_Show(q, p.g.gcwherefrom);
  // hidefrmfind reads this word to tell whether closing the Find box returns to this listing or to
  // the plain one.
  p.g.gcfrmvariables = "selected";
  DisableCommand(p, "cmdopenquery");
  DisableCommand(p, "cmdnewquery");
  RedrawMenu(p);
  frame::dispmess(p, "I00059");
}

void cmdfind_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  frame::recordcurrentdbf(p, "nfindstringselect", "nfindstringrecord", "cfindstringfilter");
  q.s.variables_previous = false;
  q.s.variables_ok_cancel = false;
  FrmVariables_Show(q, p.g.gcwherefrom);
  // The French text is split after each \xE9 because a hex escape takes in all hex digits that
  // follow, and the f and the e after it are such digits.
  SetVariablesCaption(q, "Search Data Definitions: ",
                      "Recherche de d\xE9"
                      "finition de donn\xE9"
                      "e: ",
                      2);
  frmFind_Show(q);
  // hidefrmfind enables only cmdfind, mnuview, cmdbrowse and mnutables of these by name, so a key
  // added here needs its way back there.
  for (const char* key :
       {"cmdorderby", "cmdrestrict", "cmdopenquery", "cmdfind", "cmdsavequery", "cmdsaveasquery",
        "cmdnewquery", "mnuview", "cmdviewresults", "cmdpreview", "cmdbrowse", "mnutables"}) {
    DisableCommand(p, key);
  }
  RedrawMenu(p);
  p.session.Select("tblvarbi");
  ShowFound(p, "");
  Redraw(q, Part::kVariables);
}

void frmFind_Show(QueryScreens& q) {
  FindState& f = q.s.find;
  f.visible = true;
  f.lcontinue = false;
  initfieldvariables(f);
  f.find_enabled = !frame::AllTrim(f.text).empty();
  Redraw(q, Part::kFind);
}

void cboString_Change(QueryScreens& q, std::string_view text) {
  FindState& f = q.s.find;
  f.text = std::string(text);
  // last stays, so the match on show keeps its highlight while the text is edited; clearing
  // lcontinue alone sends the next search to the top.
  f.lcontinue = false;
  f.find_enabled = !frame::AllTrim(f.text).empty();
}

void frmFind_cmdFind_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  FindState& f = q.s.find;
  restoretable(q);
  initfieldvariables(f);
  std::string found = searchfield(q);
  if (!found.empty()) {
    f.lcontinue = true;
    ShowFound(p, found);
  } else if (f.lcontinue) {
    // Cleared before the question, so after a Yes searchfield starts at the top, and after a No
    // the next click does.
    f.lcontinue = false;
    frame::dispmess(p, "Q00004");
    if (p.g.gndispcode == frame::kAnswerYes) {
      ShowFound(p, "");
      found = searchfield(q);
      ShowFound(p, found);
      // Can be false: if the scope changed since the last match, the search from the top may find
      // nothing, and the list stays empty.
      f.lcontinue = !found.empty();
    } else {
      ShowFound(p, "");
    }
  } else {
    ShowFound(p, "");
    frame::dispmess(p, "I00021");
  }
  Redraw(q, Part::kVariables);
}

void hidefrmfind(QueryScreens& q) {
  frame::Program& p = q.p;
  FindState& f = q.s.find;
  restoretable(q);
  initfieldvariables(f);
  f.last = 0;
  p.session.Area("tblvarbi").SetFilter("");
  if (CountChosen(p) == 0) {
    frame::novariableschosen(p);
    EnableCommand(p, "mnuimport");
  } else {
    frame::variableschosen(p);
    DisableCommand(p, "mnuimport");
  }
  for (const char* key : {"cmdfind", "mnuview", "cmdchooselang", "cmdbrowse", "mnutables"}) {
    EnableCommand(p, key);
  }
  RedrawMenu(p);
  const bool selected =
      frame::SameNoCase(p.g.gcwherefrom, "FrmVariables") && p.g.gcfrmvariables == "selected";
  if (selected) {
    SetVariablesCaption(q, "Listing of Selected Variables: ", "Liste des variables choisies: ", 3);
  } else {
    SetVariablesCaption(q, "Variables: ", "Variables: ", 1);
  }
  q.s.variables_previous = !selected;
  q.s.variables_ok_cancel = selected;
  f.visible = false;
  Redraw(q, Part::kFind);
  if (frame::SameNoCase(p.g.gcwherefrom, "FrmVariables")) {
    engine::WorkArea& subsub = p.session.Area("tblssthm");
    frame::TableState keep(subsub);
    bool stays = false;
    // FrmVariables remains the way back only while a chosen row of tblssthm belongs to the current
    // subtheme; otherwise the user lands on FrmSubtheme.
    for (subsub.GoTop(); !subsub.Eof() && !stays; subsub.Skip()) {
      stays = LogicalOf(subsub, "lchosen") &&
              TextOf(subsub, "Cpar_tcode") == frame::RTrim(p.g.GCSubthemeCT_Code);
    }
    if (!stays) p.g.gcwherefrom = "FrmSubtheme";
  }
  // Comes after the filter was cleared above, so the state saved by cmdfind_Click has the last
  // word.
  frame::restorecurrentdbf(p, "nfindstringselect", "nfindstringrecord", "cfindstringfilter",
                           "hidefrmfind");
  if (frame::SameNoCase(p.g.gcwherefrom, "FrmSubsubtheme")) {
    q.s.variables_visible = false;
    FrmSubtheme_Show(q);
    q.s.subsubtheme_visible = true;
    Redraw(q, Part::kScreens);
  } else if (frame::SameNoCase(p.g.gcwherefrom, "FrmSubtheme")) {
    q.s.variables_visible = false;
    FrmSubtheme_Show(q);
  } else {
    FrmVariables_Show(q, p.g.gcwherefrom);
  }
}

}  // namespace velk::definition

/*
 * Replaces the query on screen with a saved one in two phases, reading and loading.
 * cmdopenquery_Click offers to save, has getqueryname ask for a file set and calls ReadOrRefuse,
 * which returns a filled SavedQuery or puts the globals back and reports the reason. Only a
 * complete SavedQuery reaches Load, which writes it to the globals and the session's work areas.
 * The globals have to be set first, because LoadYears, LoadPanel and LoadUnitAndThemes take the
 * type of analysis from them. The loaders also leave filters and record pointers behind, and a
 * later save starts from these.
 */
#include "queryfiles/open_query.h"

#include <map>
#include <optional>
#include <sstream>

#include "definition/selection_rules.h"
#include "definition/table_helpers.h"
#include "definition/themes.h"
#include "definition/unit_type.h"
#include "definition/years.h"
#include "engine/error.h"
#include "frame/data_dir.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/language.h"
#include "frame/messages.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "queryfiles/getqueryname.h"
#include "queryfiles/query_file_set.h"
#include "queryfiles/save_commands.h"
#include "queryfiles/set_change.h"

namespace velk::queryfiles {
namespace {

using definition::Part;
using definition::QueryScreens;
using engine::Value;
using frame::LogicalOf;
using frame::TextOf;

// Compares whole words of a list split at white space: in "1984 1990" the year "1990" is found and
// "199" is not. An empty list holds no bad year.
bool InBadYears(std::string_view badyears, std::string_view year) {
  std::istringstream in{std::string(badyears)};
  for (std::string y; in >> y;) {
    if (y == year) return true;
  }
  return false;
}

// The filter is dropped before the replace so that records it was hiding lose their tick too.
void ClearTicks(engine::WorkArea& a) {
  a.SetFilter("");
  a.ReplaceAll({{"lchosen", ".F."}});
  a.GoTop();
}

// Everything the saved set holds, read and checked before the query on screen is touched, so that
// a set that cannot be used leaves it as it was.
struct SavedQuery {
  QueryParameters parms;
  std::vector<std::string> years;  // read only when the time span is given in years
  std::map<std::string, SavedVariable> vars;
  // Both lists hold their values in the field order of tblwhere and tblordby, so LoadRows can
  // append them as they are.
  std::vector<std::vector<Value>> where, ordby;
};

namespace fs = engine::fs;

std::string PathOfText(const std::string& text) {
  return fs::Resolve(frame::ToPath(text)).string();
}

bool UnitInCatalogue(frame::Program& p, std::string_view unit) {
  // Goes through the table by record number, so the filter of tblanaly does not matter and its
  // pointer does not move. Units of either type of analysis are found, whichever type is on
  // screen.
  engine::dbf::Table& t = p.session.Area("tblanaly").table();
  const int code = t.FieldIndex("cunitanno");
  if (code < 0) return false;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    if (engine::dbf::Table::IsDeleted(t.Record(r))) continue;
    if (frame::AllTrim(TextOf(t.Get(r, code))) == frame::AllTrim(unit)) return true;
  }
  return false;
}

SavedQuery ReadSavedQuery(frame::Program& p) {
  const frame::Globals& g = p.g;
  engine::Session& s = p.session;
  SavedQuery out;
  // The parameters come first: they supply the unit and weight to check, and their panel decides
  // whether the years file is read at all.
  out.parms = ReadParameters(p);
  const QueryParameters& parms = out.parms;
  const std::string parm_file = PathOfText(g.gcparmtbl);
  if (!UnitInCatalogue(p, parms.cunitanaly)) {
    throw QueryFileError(parm_file, "the unit of analysis \"" + frame::AllTrim(parms.cunitanaly) +
                                        "\" is not one of the catalogue's units");
  }
  const std::string panel = frame::AllTrim(parms.cPanel);
  // A cross-sectional query must have the panel "0"; with "3" it is refused. A file that lacks
  // cPanel passes, because ReadParameters gives it "0".
  if (!parms.llong && panel != "0") {
    throw QueryFileError(parm_file, "the cross-sectional query names the panel \"" + panel + "\"");
  }
  // An empty weight stands for the default. It has to be let through here, since IsSurveyWeight
  // answers false for it.
  if (!parms.cWeight.empty() && !IsSurveyWeight(p, parms.cWeight)) {
    throw QueryFileError(parm_file, parms.cWeight, "E00121");
  }
  if (panel == "0") out.years = ReadYears(p);
  out.vars = ReadVariables(p);
  out.where = ReadRowsLike(p, g.gcwheretbl, s.Area("tblwhere"));
  engine::WorkArea& ordby = s.Area("tblordby");
  out.ordby = ReadRowsLike(p, g.gcordbytbl, ordby);
  // These positions come from the live tblordby and still fit the saved rows, because ReadRowsLike
  // returns values in the field order of the area it is given.
  const int direction = ordby.RequireField("cascdesc"), name = ordby.RequireField("cname");
  for (const std::vector<Value>& row : out.ordby) {
    const std::string d = frame::AllTrim(TextOf(row[static_cast<size_t>(direction)]));
    if (d != "A" && d != "D") {
      throw QueryFileError(PathOfText(g.gcordbytbl),
                           "the sort key " +
                               frame::AllTrim(TextOf(row[static_cast<size_t>(name)])) +
                               " has the direction \"" + d + "\" instead of A or D");
    }
  }
  return out;
}

// Steps 10 to 12 of the load: the years chosen as the saved query chose them.
void LoadYears(QueryScreens& q, const std::vector<std::string>& saved_years) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  engine::WorkArea& years = p.session.Area("tblyear");
  // The years before 1992 hold cross-sectional data only. The rule holds for a panel query too,
  // as the type switch applies it: the panel generator of a unit without a file per year takes
  // every valid year up to the latest, and must not find these among them.
  years.SetFilter("");
  years.ReplaceAll({{"lchosen", ".F."}});
  // Only the years before the first longitudinal one get a new lvalid; later ones keep theirs. The
  // comparison is by text, which follows time for years of four digits.
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    const std::string y = TextOf(years, "cyear");
    if (y >= definition::kFirstLongitudinalYear) continue;
    // In a cross-sectional query 1990 is valid unless gcBadyears lists it; in a longitudinal query
    // it is invalid either way.
    years.Replace("lvalid", Value::Logical(!g.gllongitudinal && !InBadYears(g.gcBadyears, y)));
  }
  years.GoTop();
  years.SetFilter("lvalid");
  if (frame::AnalysisOf(g) == frame::AnalysisType::kByPanel) {
    definition::setpanelyears(q);
    frame::setyearrange(p);
    years.GoTop();
    return;
  }
  // Starts as a single blank and stays blank while the saved years are found. With 1985 and 1987
  // missing it becomes " 1985 1987 ".
  std::string unusable = " ";
  for (const std::string& saved : saved_years) {
    bool found = false;
    // The filter on lvalid is still on, so a saved year whose record exists but is not valid now
    // counts as not found.
    for (years.GoTop(); !years.Eof(); years.Skip()) {
      if (TextOf(years, "cyear") == saved) {
        years.Replace("lchosen", Value::Logical(true));
        found = true;
        break;
      }
    }
    if (!found) unusable += saved + " ";
  }
  if (!frame::IsBlank(unusable)) frame::dispmess(p, "I00046", unusable);
  frame::setyearrange(p);
  years.GoTop();
}

void LoadPanel(frame::Program& p) {
  engine::WorkArea& panels = p.session.Area("tblPanel");
  definition::SetEvery(panels, "lchosen", false);
  if (frame::AnalysisOf(p.g) == frame::AnalysisType::kByPanel) {
    for (panels.GoTop(); !panels.Eof(); panels.Skip()) {
      // A prefix test: a gcPanel of "12" also fits a field that reads "12" with blanks behind it.
      // The first fit ends the search, so at most one panel is ticked.
      if (TextOf(panels, "cPanel").starts_with(p.g.gcPanel)) {
        panels.Replace("lchosen", Value::Logical(true));
        break;
      }
    }
  }
  panels.GoTop();
}

void LoadVariables(frame::Program& p, const std::map<std::string, SavedVariable>& saved) {
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  vars.SetFilter("");
  vars.SetOrder("v_name");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    const auto it = saved.find(TextOf(vars, "v_name"));
    // A variable the file does not list gets the values of a default SavedVariable, so it does not
    // keep its marks from the query before.
    const SavedVariable v = it == saved.end() ? SavedVariable{} : it->second;
    vars.Replace("lchosen", Value::Logical(v.lchosen));
    vars.Replace("lorderby", Value::Logical(v.lorderby));
    vars.Replace("nsequence", Value::Int(v.nsequence));
    vars.Replace("nsqlno", Value::Int(0));
  }
  vars.GoTop();
}

void LoadRows(frame::Program& p, std::string_view alias,
              const std::vector<std::vector<Value>>& rows) {
  engine::WorkArea& a = p.session.Area(alias);
  a.Zap();
  for (const std::vector<Value>& row : rows) a.Append(row);
  a.GoTop();
}

// Steps 18 and 19: the saved unit among the units of the type, and the themes it offers.
void LoadUnitAndThemes(QueryScreens& q, std::string_view unit) {
  frame::Program& p = q.p;
  engine::WorkArea& units = p.session.Area("tblanaly");
  // The filter comes first because unit_item is a position among the visible units, counted from
  // 1. A unit in third place gives 3; 0 means that none matched.
  units.SetFilter(p.g.gllongitudinal ? "llong" : "lcross");
  q.s.unit_item = 0;
  int item = 0;
  uint32_t at = 0;
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    ++item;
    if (TextOf(units, "cunitanno") == unit) {
      units.Replace("lchosen", Value::Logical(true));
      q.s.unit_item = item;
      at = units.Recno();
    }
  }
  // The loop has run past the last record, so the pointer must be set back. WriteParameters takes
  // the unit it saves from the record on which tblanaly stands.
  if (at != 0) units.Go(at);
  definition::Redraw(q, Part::kUnits);

  definition::FilterThemes(q);
  engine::WorkArea& themes = p.session.Area("tbltheme");
  p.g.GCThemeCt_code = TextOf(themes, "ct_code");
  engine::WorkArea& subthemes = p.session.Area("tblsthem");
  const std::string offer = definition::OfferField(p, unit);
  // The theme code is placed between quotes inside a filter expression, so it is used only if
  // IsPlainName accepts it. Without an offer field or such a code the filter is .F., which shows
  // no subtheme.
  subthemes.SetFilter(!offer.empty() && definition::IsPlainName(p.g.GCThemeCt_code)
                          ? offer + " AND RTRIM(Cpar_tcode) == \"" + p.g.GCThemeCt_code + "\""
                          : std::string(".F."));
  subthemes.GoTop();
  p.g.GCSubthemeCT_Code = TextOf(subthemes, "ct_code");
  p.session.Area("tblssthm").GoTop();
}

// Relies on the checks in ReadSavedQuery and does not repeat them: from here on the query on
// screen is overwritten, and no copy of its tables is kept to go back to.
void Load(QueryScreens& q, const SavedQuery& saved) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  engine::Session& s = p.session;

  // 6-7.
  g.glNewquery = false;
  definition::LeaveThemeScreens(q);
  definition::FrmSubtheme_Show(q);

  // 8-9.
  for (std::string_view t : {"tblanaly", "tbltheme", "tblsthem", "tblssthm"}) {
    ClearTicks(s.Area(t));
  }
  engine::WorkArea& vars = s.Area("tblvarbi");
  vars.SetFilter("");
  vars.ReplaceAll({{"lchosen", ".F."}, {"lorderby", ".F."}, {"nsqlno", "0"}, {"nsequence", "0"}});
  vars.GoTop();

  // 10.
  const QueryParameters& parms = saved.parms;
  // These must be in place before the loaders run: gllongitudinal decides which early years are
  // valid and which units are shown, and gcPanel which panel is ticked.
  g.gllongitudinal = parms.llong;
  // The reverse of WriteParameters, which stores "default" as a null or a blank.
  g.gcWeight = parms.cWeight.empty() ? "default" : parms.cWeight;
  g.glSortvar = parms.lSort;
  g.glOutofscope = parms.lOutscope;
  g.gcPanel = parms.cPanel;

  // 11-17.
  LoadYears(q, saved.years);
  LoadPanel(p);
  LoadVariables(p, saved.vars);
  LoadRows(p, "tblwhere", saved.where);
  LoadRows(p, "tblordby", saved.ordby);

  // 18-20.
  LoadUnitAndThemes(q, parms.cunitanaly);
  frame::setlang2(p);
  definition::Redraw(q, Part::kAll);

  // 21-22.
  frame::dispmess(p, "I00003");
  frame::disabletoolbutton(p, "mnuimport");
  frame::variableschosen(p);
  frame::disabletoolbutton(p, "cmdsavequery");
  p.unsaved_changes = false;  // the query on screen is the one on disk
  const std::string& unit = parms.cunitanaly;
  if (unit == "07" || unit == "08" || unit == "11") {
    frame::dispmess(p, "I00051");
    frame::dispmess(p, "I00060");
  }

  // 23.
  q.s.type_value = definition::TypeValueOf(frame::AnalysisOf(g));
  if (frame::AnalysisOf(g) != frame::AnalysisType::kByPanel) {
    definition::setyeargrid(q);
  } else {
    definition::setpanelgrid(q);
  }
  definition::Redraw(q, Part::kType);

  // 24.
  if (unit == "01" || unit == "07" || unit == "08" || unit == "11") {
    bool labour = false;
    definition::checklabourvar(p, labour);
    if (labour) frame::dispmess(p, "I00054");
  }

  // A name earlier versions allowed cannot name the run's result table or archive: the user hears
  // of it now, not at the end of a run.
  if (!ValidNewQueryName(g.gcfnamewithoutpath, g.gcQuerydir)) frame::dispmess(p, "I00074");
}

// The set the dialog accepted, read whole; nullopt when it cannot be used, the user told which
// file and why, and the query on screen and its names as they were before the dialog.
std::optional<SavedQuery> ReadOrRefuse(frame::Program& p, const frame::Globals& before) {
  try {
    // Has to run before the first file is read, otherwise the reads could meet a set that is only
    // half changed.
    RecoverSet(fs::Resolve(frame::ToPath(p.g.gcquerytbl)));
    return ReadSavedQuery(p);
  } catch (const QueryFileError& e) {
    const std::string file = frame::PathText(fs::Path(e.file())).value_or(e.file());
    // All the globals go back, including names the dialog has set, and only then does setlang2
    // run, so that it works from the old query.
    p.g = before;
    p.g.gcnewquery.clear();
    frame::setlang2(p);
    // For E00121 the damage is the weight's name, so the text reads "W9 (file)"; other faults read
    // "file: damage".
    frame::dispmess(
        p, e.code(),
        e.code() == "E00121" ? e.damage() + " (" + file + ")" : file + ": " + e.damage());
  } catch (const engine::Error& e) {
    p.g = before;
    p.g.gcnewquery.clear();
    frame::setlang2(p);
    frame::dispmess(p, "E00120", e.what());
  }
  return std::nullopt;
}

}  // namespace

void cmdopenquery_Click(QueryScreens& q) {
  frame::Program& p = q.p;
  frame::Globals& g = p.g;
  engine::Session& s = p.session;

  // 1-2.
  g.gcDataTable = std::string(frame::kSystemTable);
  frame::KeepCurrentArea keep(s);
  engine::WorkArea& vars = s.Area("tblvarbi");
  const std::string filter = vars.filter();
  // 0 records that the pointer stood on no record, since record numbers start at 1.
  const uint32_t recno = vars.Eof() || vars.Bof() ? 0 : vars.Recno();
  // Without the filter the count takes in chosen variables that were hidden.
  vars.SetFilter("");
  const uint32_t chosen = vars.Count("lchosen");
  vars.GoTop();

  // 3-4.
  if (chosen > 0 && p.save_button_enabled) {
    frame::dispmess(p, "Q00001");
    if (g.gndispcode == frame::kAnswerYes) cmdsavequery_Click(p);
  }
  // Copied after the save, so that what the save changed in the globals is kept, and before the
  // dialog, which sets new names. ReadOrRefuse puts this copy back.
  const frame::Globals before = g;
  getqueryname(p, "open");

  std::optional<SavedQuery> saved;
  if (!g.gcnewquery.empty()) saved = ReadOrRefuse(p, before);
  if (!saved) {
    // 5.
    vars.SetFilter(filter);
    if (recno >= 1 && recno <= vars.RecCount()) vars.Go(recno);
  } else {
    frame::ArmTrap(p, false);
    frame::Trapped(p, "Load(q)", "cmdopenquery.Click", __LINE__, [&q, &saved] { Load(q, *saved); });
    frame::TrapOff(p);
  }

  // 25.
  g.Glprocerror = false;
  definition::Redraw(q, Part::kAll);
  frame::RedrawMenuBar(p);
}

}  // namespace velk::queryfiles

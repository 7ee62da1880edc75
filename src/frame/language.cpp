/*
 * Switches the program's texts between English and French. The command flips the language, and
 * setlang2 then saves the tables in use, applies the catalogue rows through the path registry,
 * resets the menu, restores the tables and lastly rewrites the stored restriction lines. A row
 * must pass RowApplies and RowOfMissingForm before ApplyRow shows the text that RowText builds.
 * changemultivalue sets one caption from the same rows. The language must be stored in chosenlang
 * before either of them is called.
 */
#include "frame/language.h"

#include <cmath>
#include <exception>
#include <functional>
#include <vector>

#include "engine/session/session.h"
#include "engine/value/cp1252.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/text.h"

namespace velk::frame {

namespace {

// Returns a reference into `row`, so the row must outlive its use. Anything IsFrench rejects reads
// as English.
const std::string& InForce(const TransRow& row, std::string_view language) {
  return IsFrench(language) ? row.valuef : row.valuee;
}

// Every occurrence of `from` in `line` replaced by `to`, matching case.
bool ReplaceAll(std::string& line, const std::string& from, const std::string& to) {
  // An empty word would match at every position and the line would grow without end.
  if (from.empty() || from == to) return false;
  bool any = false;
  // The search resumes behind the inserted text, so a replacement containing `from` is not
  // replaced again: with a to aa, "a b" becomes "aa b".
  for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size())) {
    line.replace(at, from.size(), to);
    any = true;
  }
  return any;
}

// Guard names of setlang2's own call sites.
struct GuardNames {
  const char* area;
  const char* recno;
  const char* filter;
};
constexpr GuardNames kCurrentGuard{"lnsl2curarea", "lnsl2currec", "lcsl2curfilt"};
// Entry i belongs to kThemeTables[i], so both arrays keep the same order. The names differ from
// each other and from kCurrentGuard because setlang2 holds all these guards at once.
constexpr GuardNames kThemeGuards[] = {{"lnsl2tharea", "lnsl2threc", "lcsl2thfilt"},
                                       {"lnsl2starea", "lnsl2strec", "lcsl2stfilt"},
                                       {"lnsl2ssarea", "lnsl2ssrec", "lcsl2ssfilt"}};
constexpr const char* kThemeTables[] = {"tbltheme", "tblsthem", "tblssthm"};
constexpr GuardNames kWhereGuard{"lnsl2wharea", "lnsl2whrec", "lcsl2whfilt"};

void Record(Program& p, const GuardNames& n) { recordcurrentdbf(p, n.area, n.recno, n.filter); }
void Restore(Program& p, const GuardNames& n) {
  restorecurrentdbf(p, n.area, n.recno, n.filter, "setlang2");
}

// Runs one step whose failure the error handler reports; the switch goes on either way.
void Reported(Program& p, std::string_view step, const std::function<void()>& fn) {
  RunReported(p, "setlang2", fn, step);
}

// Translates the words stored as text in the live rows of tblwhere. Without tblwhere it does
// nothing; without tbloper only the join words change. tblwhere stays selected, since the guard is
// taken after selecting it.
void RewriteRestrictions(Program& p) {
  engine::WorkArea* where = p.session.Find("tblwhere");
  if (where == nullptr) return;
  p.session.Select("tblwhere");
  Record(p, kWhereGuard);
  const std::string& lang = p.chosenlang;

  std::vector<TransRow> andor;
  for (const TransRow& r : ReadTransRows(p)) {
    if (r.property == kAndOrPath) andor.push_back(r);
  }
  struct Oper {
    std::string e, f;
  };
  std::vector<Oper> opers;
  if (engine::WorkArea* o = p.session.Find("tbloper")) {
    opers = ReadRows(*o, [](engine::WorkArea& a) {
      return Oper{TextOf(a, "valuee"), TextOf(a, "valuef")};
    });
  }

  bool first = true;
  // Goes by record number, so a filter or index order on tblwhere cannot hide or reorder a line.
  for (uint32_t r = 1; r <= where->RecCount(); ++r) {
    where->Go(r);
    if (where->Deleted()) continue;
    // The stored word is the fallback: it stays when no catalogue row carries this line's nandor.
    std::string join = where->Get("CAndOr").is_text() ? where->Get("CAndOr").text() : "";
    if (first) {
      // The first live line has no line before it to be joined to, so its word is blank.
      join = "   ";
    } else {
      const int nandor = IntOf(where->Get("nandor"));
      for (const TransRow& a : andor) {
        if (a.valueno == nandor) {
          join = InForce(a, lang);
          break;
        }
      }
    }
    first = false;
    std::string line = TextOf(where->Get("cwhereline"));
    // From the last operator back, so that a phrase stored after a word it contains is replaced
    // whole. With equals stored before not equals, going forward would turn "not equals" into "not
    // égal" and then no longer find the phrase. The order of the rows in tbloper therefore
    // matters.
    for (auto it = opers.rbegin(); it != opers.rend(); ++it) {
      const std::string& from = IsFrench(lang) ? it->e : it->f;
      const std::string& to = IsFrench(lang) ? it->f : it->e;
      ReplaceAll(line, from, to);
    }
    where->Replace("CAndOr", engine::Value::Text(join));
    where->Replace("cwhereline", engine::Value::Text(line));
  }
  Restore(p, kWhereGuard);
}

}  // namespace

std::vector<TransRow> ReadTransRows(Program& p) {
  return ReadRows(p.session.Area("tbltrans"), [](engine::WorkArea& t) {
    return TransRow{.property = AllTrim(TextOf(t, "property")),
                    .typeofob = IntOf(t, "typeofob"),
                    .valueno = IntOf(t, "valueno"),
                    .multival = LogicalOf(t, "MULTIVAL"),
                    .valuee = TextOf(t, "valuee"),
                    .valuef = TextOf(t, "valuef"),
                    .variable = AllTrim(TextOf(t, "variable"))};
  });
}

bool RowApplies(const Program& p, const TransRow& row) {
  // 1 is a property path, 2 a menu pad and 3 a bar of a popup; rows of other kinds are passed over
  // without a report.
  if (row.typeofob < 1 || row.typeofob > 3) return false;
  if (!row.multival) return true;
  if (SameNoCase(row.property, kAndOrPath)) return row.valueno == p.g.gnvalcmdandor;
  if (SameNoCase(row.property, "FrmVariables.Caption")) {
    return row.valueno == p.g.gnVariablecaption;
  }
  // Multi-valued rows of other properties are left to changemultivalue, which does not ask
  // RowApplies.
  return false;
}

std::string RowText(const Program& p, const TransRow& row, std::string_view language) {
  std::string text = InForce(row, language);
  // The value follows after one blank: "Search:" with the name NEW QUERY gives "Search: NEW
  // QUERY".
  if (row.variable == "gcfnamewithoutpath") {
    text += " " + p.g.gcfnamewithoutpath;
  } else if (row.variable == "gcyearrange") {
    text += " " + p.g.gcYearrange;
  }
  return text;
}

void ApplyRow(Program& p, const TransRow& row, std::string_view language) {
  const std::string text = RowText(p, row, language);
  switch (row.typeofob) {
    case 1:
      p.paths.Set(row.property, text);
      break;
    case 2: {
      // A prompt set anew defines its entry again, enabled; resetmenu disables it again when its
      // slot is false.
      p.paths.SetPad(row.property, text);
      // The command table is addressed by the lower-case name, the path registry by the name as
      // stored.
      const std::string pad = engine::Cp1252Lower(row.property);
      p.commands.set_entry_on(MenuRef{.pad = pad}, true);
      p.commands.ShowEntry(MenuRef{.pad = pad});
      break;
    }
    case 3: {
      p.paths.SetBar(row.property, row.valueno, text);
      const std::string popup = engine::Cp1252Lower(row.property);
      p.commands.set_entry_on(MenuRef{.popup = popup, .bar = row.valueno}, true);
      p.commands.ShowEntry(MenuRef{.popup = popup, .bar = row.valueno});
      break;
    }
    default:
      break;
  }
}

bool RowOfMissingForm(const Program& p, const TransRow& row) {
  if (row.typeofob != 1) return false;
  // Without a dot, find gives npos and the whole property counts as the form name.
  const std::string_view form = std::string_view(row.property).substr(0, row.property.find('.'));
  for (std::string_view f : kWindowSetForms) {
    if (SameNoCase(f, form)) return !p.paths.HasForm(form);
  }
  // A name outside the window set's list, such as a misspelt form, is not excused here, so it
  // reaches the registry and is reported.
  return false;
}

void CmdChooseLang_Click(Program& p) {
  const bool to_french = !IsFrench(p.chosenlang);
  p.chosenlang = to_french ? "F" : "E";
  p.g.gclanguage = p.chosenlang;
  // Checked first because setting an unregistered path is an error and this call is not wrapped in
  // Reported. The caption names the language the next click switches to.
  if (p.paths.Has("TbrRetrieval.CmdChooseLang.Caption")) {
    p.paths.Set("TbrRetrieval.CmdChooseLang.Caption", to_french ? "Anglais" : "French");
  }
  setlang2(p);
}

void setlang2(Program& p) {
  engine::Session& s = p.session;
  s.set_exact(false);

  // The current table, then the three theme lists, as they stand.
  const bool have_current = s.current() != nullptr;
  // Taken before the Selects below and restored after the theme lists, so that the caller's table
  // is the one selected again.
  if (have_current) Record(p, kCurrentGuard);
  bool have_theme[3] = {};
  for (int i = 0; i < 3; ++i) {
    have_theme[i] = s.IsOpen(kThemeTables[i]);
    if (!have_theme[i]) continue;
    s.Select(kThemeTables[i]);
    Record(p, kThemeGuards[i]);
  }

  // Has to come before the rows, because RowText appends this name to captions. A name that is
  // neither placeholder belongs to a saved query and is kept.
  std::string& name = p.g.gcfnamewithoutpath;
  if (engine::Cp1252Upper(name) == kNewQueryE && p.chosenlang == "F") {
    name = kNewQueryF;
  } else if (engine::Cp1252Upper(name) == engine::Cp1252Upper(kNewQueryF) && p.chosenlang == "E") {
    name = kNewQueryE;
  }

  for (const TransRow& row : ReadTransRows(p)) {
    if (!RowApplies(p, row) || RowOfMissingForm(p, row)) continue;
    Reported(p, row.property, [&] { ApplyRow(p, row, p.chosenlang); });
  }

  // Must follow the loop, which enables each pad and bar it relabels.
  resetmenu(p);

  for (int i = 0; i < 3; ++i) {
    if (!have_theme[i]) continue;
    Restore(p, kThemeGuards[i]);
    // Moves to the first record under the restored filter, so the saved record number does not
    // last.
    if (engine::WorkArea* a = s.Find(kThemeTables[i])) a->GoTop();
  }
  if (have_current) {
    Restore(p, kCurrentGuard);
    if (engine::WorkArea* a = s.current()) a->GoTop();
  }

  // Runs after the guards because it leaves tblwhere selected, which restoring the current table
  // would undo.
  RewriteRestrictions(p);
  p.paths.RedrawForms();
}

void changemultivalue(Program& p, std::string_view cobjectname1, std::string_view cformname,
                      int nvalueno) {
  p.session.set_exact(true);
  KeepCurrentArea keep(p.session);
  // The AND/OR button's rows are filed under a page of FrmWhere, so `cformname` is ignored for it.
  // Any other pair is joined directly: frmX and cmdY look for FRMX.CMDY.CAPTION.
  const std::string form = engine::Cp1252Upper(cobjectname1) == "CMDANDOR"
                               ? "FRMWHERE.PAGEFRAME1.PGERESTRICT"
                               : engine::Cp1252Upper(cformname);
  const std::string wanted = form + "." + engine::Cp1252Upper(cobjectname1) + ".CAPTION";
  for (const TransRow& row : ReadTransRows(p)) {
    if (row.valueno != nvalueno || engine::Cp1252Upper(row.property) != wanted) continue;
    // The first matching row ends the search. A failure here goes to the caller, as no Reported
    // surrounds it.
    p.paths.Set(row.property, InForce(row, p.chosenlang));
    return;
  }
}

}  // namespace velk::frame

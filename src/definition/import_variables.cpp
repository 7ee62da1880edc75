/*
 * Reads a text file of variable names and marks the matching dictionary records as the query's
 * chosen variables. importvariables checks the years and the file, then passes the bytes whole to
 * ImportFrom, which splits them with ImportNames and judges each name by KeyNames, the dictionary
 * and the theme tables. Marks are written once all names have been judged, and the column limit is
 * checked on the written marks. A failure in any of these later steps ends in TakeBackEveryMark,
 * so the import is kept whole or not at all.
 */
#include "definition/import_variables.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "definition/commands.h"
#include "definition/selection_rules.h"
#include "definition/table_helpers.h"
#include "engine/error.h"
#include "engine/fs/fs.h"
#include "engine/value/cp1252.h"
#include "frame/enabling.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

// What a name's message shows of it: the message box takes a line of at most 254 characters.
std::string Shown(const std::string& name) { return name.substr(0, 254); }

bool IsEdgeBlank(char c) { return c == ' ' || c == '\t'; }

// Each theme code of a theme table and whether it is offered under `flag`.
std::map<std::string, bool> OfferedCodes(frame::Program& p, std::string_view alias,
                                         const std::string& flag) {
  engine::WorkArea& themes = p.session.Area(alias);
  // The scan below moves the table's record; this guard puts the table's state back on return.
  frame::TableState keep(themes);
  std::map<std::string, bool> codes;
  for (themes.GoTop(); !themes.Eof(); themes.Skip()) {
    // emplace keeps the first record of a repeated code. An empty flag makes every code not
    // offered and is tested first, so no field is read under an empty name.
    codes.emplace(TextOf(themes, "ct_code"), !flag.empty() && LogicalOf(themes, flag));
  }
  return codes;
}

// What a name's lookup yields: the record to mark and the theme code that decides whether it is
// offered.
struct Dictionary {
  uint32_t recno;
  std::string ct_code;
};

// Whether the variable's theme level offers it: by the zero digits of its theme code, a sub sub
// theme (0 to 2 zeros), a sub theme (3) or none to ask (4 or 5).
bool Offered(const std::string& ct_code, const std::map<std::string, bool>& subthemes,
             const std::map<std::string, bool>& subsubthemes) {
  // Counts zeros anywhere in the code, not just at its end. 02000 has four and is offered without
  // a lookup; 02100 has three and is looked up among the sub themes; 02130 has two and goes to the
  // sub sub themes.
  const auto zeros = std::count(ct_code.begin(), ct_code.end(), '0');
  if (zeros >= 4) return true;
  const auto& level = zeros == 3 ? subthemes : subsubthemes;
  auto it = level.find(ct_code);
  // A code the level's table does not hold counts as not offered.
  return it != level.end() && it->second;
}

// The largest count nsequence holds.
int SequenceCapacity(engine::WorkArea& vars) {
  for (const engine::ColumnInfo& c : vars.columns()) {
    if (!frame::SameNoCase(c.name, "nsequence")) continue;
    int most = 1;
    // Whole digits are the width less the decimals and their point: width 3 without decimals gives
    // 999, and so does width 6 with 2 decimals. The bound on most keeps the product inside an int.
    for (int i = 0; i < c.width - (c.decimals > 0 ? c.decimals + 1 : 0) && most < 100000000; ++i) {
      most *= 10;
    }
    return most - 1;
  }
  return 0;
}

// Clears the filter first so that ReplaceAll reaches hidden records too. The caller's TableState
// gives the filter back.
void TakeBackEveryMark(engine::WorkArea& vars) {
  vars.SetFilter("");
  vars.ReplaceAll({{"lchosen", ".F."}, {"nsequence", "0"}});
}

// Steps after the file was read; `bytes` holds it whole.
void ImportFrom(frame::Program& p, std::string_view bytes) {
  const std::vector<std::string> keys = KeyNames(p);
  const std::string flag = OfferField(p, ChosenUnit(p));
  const auto subthemes = OfferedCodes(p, "tblsthem", flag);
  const auto subsubthemes = OfferedCodes(p, "tblssthm", flag);

  engine::WorkArea& vars = p.session.Area("tblvarbi");
  frame::TableState keep(vars);
  std::map<std::string, Dictionary> dictionary;
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    dictionary.emplace(TextOf(vars, "v_name"), Dictionary{vars.Recno(), TextOf(vars, "ct_code")});
  }

  bool valid = true;
  int accepted = 0;
  // Each accepted variable's record and its count, written once every line is read.
  std::map<uint32_t, int> sequence;
  for (const std::string& name : ImportNames(bytes)) {
    if (std::find(keys.begin(), keys.end(), name) != keys.end()) {
      frame::dispmess(p, "W00006", Shown(name));
      // A key name is passed over without failing the import and takes no number.
      continue;
    }
    auto it = dictionary.find(name);
    if (it == dictionary.end()) {
      frame::dispmess(p, "E00009", Shown(name));
      // The loop goes on after a bad name, so each one gets its own message.
      valid = false;
      continue;
    }
    if (!Offered(it->second.ct_code, subthemes, subsubthemes)) {
      frame::dispmess(p, "E00008", Shown(name));
      valid = false;
      continue;
    }
    // A repeated name overwrites its earlier count: age26, sex26, age26 gives sex26 2 and age26 3,
    // with 1 left unused.
    sequence[it->second.recno] = ++accepted;
  }

  // A long list (a thousand lines, repeated names) counts past what nsequence holds: the places
  // are then numbered 1, 2, ... in the same order, so that every one fits.
  if (valid && accepted > SequenceCapacity(vars)) {
    std::vector<std::pair<int, uint32_t>> order;
    for (const auto& [recno, count] : sequence) order.emplace_back(count, recno);
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i) sequence[order[i].second] = static_cast<int>(i + 1);
  }
  try {
    for (const auto& [recno, count] : sequence) {
      // With a bad name in the file, the loop ends before its first write.
      if (!valid) break;
      vars.Go(recno);
      vars.Replace("lchosen", engine::Value::Logical(true));
      vars.Replace("nsequence", engine::Value::Int(count));
    }
  } catch (const engine::Error&) {
    // More variables than nsequence can number (or a write refused): the import fails whole.
    valid = false;
  }

  if (valid) {
    int columns = 0, chosen = 0, years = 0;
    // Counts from the table's marks, so it has to follow the writing; too many columns are
    // therefore found late and undone below.
    variablecounter(p, columns, chosen, years);
    if (columns > p.g.Gnmaxvar) {
      frame::dispmess(p, "E00002");
      valid = false;
    } else if (chosen == 0) {
      // Reached when the file held nothing but blank lines or key names.
      frame::dispmess(p, "I00002");
      valid = false;
    }
  }
  if (!valid) {
    TakeBackEveryMark(vars);
    frame::dispmess(p, "E00010");
    return;
  }
  p.g.glSortvar = false;
  frame::variableschosen(p);
  DisableCommand(p, "mnuimport");
  RedrawMenu(p);
  frame::dispmess(p, "I00050");
}

}  // namespace

std::vector<std::string> ImportNames(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string> names;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end;
    // CR and LF are each optional but taken in this order, so CR LF ends one line and a lone CR or
    // LF does too.
    if (at < bytes.size() && bytes[at] == '\r') ++at;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
    while (!line.empty() && IsEdgeBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsEdgeBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    // Lowered in the same way as KeyNames. ImportFrom does not lower v_name, so a match relies on
    // lower-case names in the dictionary.
    names.push_back(engine::Cp1252Lower(line));
  }
  return names;
}

std::vector<std::string> KeyNames(frame::Program& p) {
  std::vector<std::string> names;
  for (const std::string& key : ControlTableKeys(p)) names.push_back(engine::Cp1252Lower(key));
  const std::string unit = ChosenUnit(p);
  // Unit 07 adds jobid and personid to the control table's keys, 01 adds jobid alone, and 02 adds
  // neither. A name may occur twice, which does no harm to a membership test.
  const bool job = unit == "07" || unit == "08" || unit == "11";
  if (job || unit == "01") names.push_back("jobid");
  if (job) names.push_back("personid");
  names.push_back("year");
  return names;
}

void importvariables(frame::Program& p) {
  frame::recordcurrentdbf(p, "nimportselect", "nimportrecord", "cimportfilter");
  // Its destructor gives the current table back on every way out, the early returns and exceptions
  // included.
  struct Restore {
    frame::Program& p;
    ~Restore() {
      frame::restorecurrentdbf(p, "nimportselect", "nimportrecord", "cimportfilter",
                               "importvariables");
    }
  } restore{p};
  {
    // The listed years: under the year grid's filter.
    engine::WorkArea& years = p.session.Area("tblyear");
    // Counting moves the record, so the place is noted first; 0 means the table was at its end,
    // with no record to return to.
    const uint32_t at = years.Eof() ? 0 : years.Recno();
    const uint32_t ticked = years.Count("lchosen");
    if (at != 0) years.Go(at);
    if (!p.g.gllongitudinal && ticked == 0) return frame::dispmess(p, "I00004");
    if (p.g.gllongitudinal && ticked < 2) return frame::dispmess(p, "I00023");
  }
  std::optional<std::string> chosen = p.screen.GetFile({.prompt = "Select variables file",
                                                        .button = "Open",
                                                        .start_dir = p.g.gcQuerydir,
                                                        .types = {"txt"},
                                                        .must_exist = true});
  if (!chosen) return frame::dispmess(p, "I00008");
  const engine::fs::Path file = engine::fs::Resolve(frame::ToPath(*chosen));
  // Checked even though the dialog asks for an existing file; a folder is turned away here as
  // well.
  if (!engine::fs::FileExists(file)) return frame::dispmess(p, "E00007");
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return frame::dispmess(p, "E00011");
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal; bad() tells a read that broke off, so part of a list
    // is not imported as if it were whole.
    if (in.bad()) return frame::dispmess(p, "E00011");
  }
  if (bytes.empty() || bytes == "\xEF\xBB\xBF") return frame::dispmess(p, "E00006");
  ImportFrom(p, bytes);
}

}  // namespace velk::definition

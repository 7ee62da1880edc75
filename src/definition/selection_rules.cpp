#include "definition/selection_rules.h"

#include <algorithm>
#include <map>

#include "definition/table_helpers.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/screen.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

int IntOf(engine::WorkArea& a, std::string_view field) {
  engine::Value v = a.Get(field);
  return v.is_number() ? static_cast<int>(v.number().ToDouble()) : 0;
}

// Chosen records of tblvarbi over the whole dictionary, `fn` called on each.
template <typename Fn>
void ForEachChosenVariable(frame::Program& p, Fn fn) {
  frame::TableState keep(p.session.Area("tblvarbi"));
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  vars.SetFilter("");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    if (LogicalOf(vars, "lchosen") && !fn(vars)) break;
  }
}

// The variable named in a restriction line: after its opening brackets, up to the first blank,
// cut before the first underscore.
std::string NameInLine(std::string_view line, int brackets) {
  std::string_view rest = line.substr(std::min<size_t>(std::max(brackets, 0), line.size()));
  rest = rest.substr(0, rest.find(' '));
  return std::string(rest.substr(0, rest.find('_')));
}

bool IsMainJobUnit(std::string_view table) {
  return table == "loadcntl" || table == "dec31fam" || table == "dec31cf" || table == "dec31hh";
}

bool HasNoYearFiles(std::string_view table) { return table == "marstat" || table == "certifct"; }

// The years a longitudinal query's columns span, before the floor of two.
int LongitudinalYears(frame::Program& p, std::string_view unit_table) {
  engine::WorkArea& years = p.session.Area("tblyear");
  years.SetFilter("lvalid");
  int n = 0;
  if (HasNoYearFiles(unit_table)) {
    std::string latest;
    for (years.GoTop(); !years.Eof(); years.Skip()) {
      if (LogicalOf(years, "lchosen")) latest = std::max(latest, TextOf(years, "cyear"));
    }
    if (!latest.empty()) {
      for (years.GoTop(); !years.Eof(); years.Skip()) n += TextOf(years, "cyear") <= latest;
    }
  } else {
    n = static_cast<int>(years.Count("lchosen"));
  }
  years.GoTop();
  return n;
}

struct TableRow {
  bool islong = false;
  int keys = 0;
  bool uniqueid = false;
};

std::map<std::string, TableRow> ReadTableLinks(frame::Program& p) {
  std::map<std::string, TableRow> rows;
  ForEachTableLink(p, "tbltablecount", [&](engine::WorkArea& t) {
    TableRow row;
    row.islong = LogicalOf(t, "islong");
    for (const char* key : {"chldkey1", "Chldkey2", "Chldkey3"}) {
      if (TextOf(t, key).empty()) break;
      ++row.keys;
    }
    row.uniqueid = !TextOf(t, "uniqueid").empty();
    rows.emplace(TextOf(t, "tablename"), row);
    return true;
  });
  return rows;
}

}  // namespace

std::string ChosenUnitTable(frame::Program& p) {
  frame::TableState keep(p.session.Area("tblanaly"));
  engine::WorkArea& units = p.session.Area("tblanaly");
  units.SetFilter("");
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    if (LogicalOf(units, "lchosen")) return TextOf(units, "ctbleanal");
  }
  return {};
}

bool lvarandyearchosen(frame::Program& p) {
  frame::KeepCurrentArea keep_area(p.session);
  int variables = 0;
  ForEachChosenVariable(p, [&](engine::WorkArea&) {
    ++variables;
    return false;
  });
  engine::WorkArea& years = p.session.Area("tblyear");
  const uint32_t chosen_years = years.Count("lchosen");
  years.GoTop();
  const char* refusal = nullptr;
  if (variables == 0) {
    refusal = "I00002";
  } else if (!p.g.gllongitudinal && chosen_years == 0) {
    refusal = "I00004";
  } else if (p.g.gllongitudinal && chosen_years < 2) {
    refusal = "I00023";
  }
  if (refusal == nullptr) return true;
  frame::dispmess(p, refusal);
  p.g.Glprocerror = true;
  return false;
}

void validatedeselection(frame::Program& p, std::string_view cvarname, bool& lselected) {
  frame::KeepCurrentArea keep_area(p.session);
  lselected = false;
  const std::string name = frame::RTrim(cvarname);
  engine::WorkArea& sorts = p.session.Area("tblordby");
  engine::WorkArea& wheres = p.session.Area("tblwhere");
  bool sorted = false;
  {
    frame::TableState keep(p.session.Area("tblordby"));
    for (sorts.GoTop(); !sorts.Eof() && !sorted; sorts.Skip()) {
      sorted = !sorts.Deleted() && TextOf(sorts, "cname") == name;
    }
  }
  bool restricted = false;
  for (wheres.GoTop(); !wheres.Eof() && !restricted; wheres.Skip()) {
    if (wheres.Deleted()) continue;
    restricted = NameInLine(TextOf(wheres, "cwhereline"), IntOf(wheres, "nnolbrack")) == name;
  }
  wheres.GoTop();

  if (restricted) {
    frame::dispmess(p, "I00020");
    lselected = true;
  } else if (sorted) {
    frame::dispmess(p, "W00001");
    if (p.g.gndispcode == frame::kAnswerOk) {
      for (sorts.GoTop(); !sorts.Eof(); sorts.Skip()) {
        if (TextOf(sorts, "cname") == name) sorts.Delete();
      }
      sorts.Pack();
      sorts.GoTop();
    } else {
      lselected = true;
    }
  }
}

namespace {

// Whether the theme level of a variable (sub theme when the fourth digit of its theme code is 0,
// else sub sub theme) offers it under the unit-and-type flag `flag`. `year` is never offered: it
// is a column of every cross-sectional result already.
bool Offers(frame::Program& p, std::string_view v_name, const std::string& code,
            const std::string& flag) {
  if (frame::SameNoCase(v_name, "year") || flag.empty()) return false;
  const char* alias = code.size() >= 4 && code[3] == '0' ? "tblsthem" : "tblssthm";
  engine::WorkArea& themes = p.session.Area(alias);
  frame::TableState keep(themes);
  themes.SetFilter("");
  for (themes.GoTop(); !themes.Eof(); themes.Skip()) {
    if (TextOf(themes, "ct_code") == code) return LogicalOf(themes, flag);
  }
  return false;
}

}  // namespace

void validateselectvar(frame::Program& p, bool& lselected) {
  frame::KeepCurrentArea keep_area(p.session);
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  const bool accepted =
      Offers(p, TextOf(vars, "v_name"), TextOf(vars, "ct_code"), OfferField(p, ChosenUnit(p)));
  if (!accepted) frame::dispmess(p, "I00026");
  lselected = accepted;
}

namespace {

struct Link {
  std::string parent, uniqueid;
};

// The tables from `table` up through its parents, itself first.
std::vector<std::string> Ancestors(const std::map<std::string, Link>& links, std::string table) {
  std::vector<std::string> out;
  while (!table.empty() && std::find(out.begin(), out.end(), table) == out.end()) {
    out.push_back(table);
    auto it = links.find(table);
    table = it == links.end() ? std::string() : it->second.parent;
  }
  return out;
}

}  // namespace

std::vector<std::string> ChosenVariablesNotOffered(frame::Program& p) {
  frame::KeepCurrentArea keep_area(p.session);
  const std::string flag = OfferField(p, ChosenUnit(p));
  const std::vector<std::string> keys = ControlTableKeys(p);
  std::map<std::string, Link> links;
  ForEachTableLink(p, "tbltablenotoffered", [&](engine::WorkArea& t) {
    links[TextOf(t, "tablename")] = {TextOf(t, "parent"), TextOf(t, "uniqueid")};
    return true;
  });

  struct Chosen {
    std::string name, code, table;
  };
  std::vector<Chosen> chosen;
  ForEachChosenVariable(p, [&](engine::WorkArea& vars) {
    chosen.push_back({TextOf(vars, "v_name"), TextOf(vars, "ct_code"), TextOf(vars, "r_entity")});
    return true;
  });

  // The tables whose rows are the unit's own or above it; a person or family query with a labour
  // variable reports on each person's main job, one job row per person.
  const std::string unit_table = ChosenUnitTable(p);
  std::vector<std::string> mine = Ancestors(links, unit_table);
  const bool labour = std::any_of(chosen.begin(), chosen.end(), [](const Chosen& c) {
    return c.code.starts_with("053") || c.code.starts_with("054");
  });
  const bool main_job_unit =
      p.g.gllongitudinal ? unit_table == "loadcntl" : IsMainJobUnit(unit_table);
  if (labour && main_job_unit) mine.push_back("jobsect");

  std::vector<std::string> out;
  for (const Chosen& c : chosen) {
    // The unit's keys are columns of every result whatever the themes say; the generators
    // unchoose them.
    const bool key = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
      return frame::SameNoCase(k, c.name);
    });
    if (key) continue;
    // A table with rows of its own (a unique identifier) below the unit holds several rows for
    // one unit: the theme of identifiers offers every table's identifier to every unit, but the
    // result would repeat the unit once per row.
    bool below = false;
    for (const std::string& t : Ancestors(links, c.table)) {
      auto it = links.find(t);
      if (it != links.end() && !it->second.uniqueid.empty() &&
          std::find(mine.begin(), mine.end(), t) == mine.end()) {
        below = true;
      }
    }
    if (below || !Offers(p, c.name, c.code, flag)) out.push_back(c.name);
  }
  return out;
}

void checklabourvar(frame::Program& p, bool& lLabourvar) {
  lLabourvar = false;
  ForEachChosenVariable(p, [&](engine::WorkArea& vars) {
    const std::string code = TextOf(vars, "ct_code");
    lLabourvar = code.starts_with("053") || code.starts_with("054");
    return !lLabourvar;
  });
  p.session.Select("tblvarbi");
  p.session.Area("tblvarbi").GoTop();
}

void variablecounter(frame::Program& p, int& nvarcount, int& nnoofvarschosen, int& nnoofyears) {
  frame::KeepCurrentArea keep_area(p.session);
  frame::TableState keep_variables(p.session.Area("tblvarbi"));
  const frame::AnalysisType type = frame::AnalysisOf(p.g);
  const bool longitudinal = type != frame::AnalysisType::kCrossSectional;
  const bool panel = type == frame::AnalysisType::kByPanel;
  const std::string unit_table = ChosenUnitTable(p);
  const int years = longitudinal ? std::max(LongitudinalYears(p, unit_table), 2) : 1;
  const std::map<std::string, TableRow> links = ReadTableLinks(p);

  int keys = 0;
  if (auto it = links.find(unit_table); it != links.end()) {
    keys = it->second.keys + (it->second.uniqueid ? 1 : 0);
  }
  keys += panel ? years : 1;     // the weight, one column per year in a panel result
  if (!longitudinal) keys += 1;  // the year
  if (IsMainJobUnit(unit_table)) {
    bool labour = false;
    checklabourvar(p, labour);
    if (labour) {
      if (longitudinal) {
        bool main_job_chosen = false;
        ForEachChosenVariable(p, [&](engine::WorkArea& vars) {
          main_job_chosen = TextOf(vars, "v_name") == "mnjob28";
          return !main_job_chosen;
        });
        if (!main_job_chosen) keys += years;  // the run adds mnjob28 for every year
      } else {
        keys += unit_table == "loadcntl" ? 1 : 2;  // jobid; personid and jobid
      }
    }
  }

  int variables = 0;
  ForEachChosenVariable(p, [&](engine::WorkArea& vars) {
    auto it = links.find(TextOf(vars, "r_entity"));
    variables += longitudinal && it != links.end() && it->second.islong ? years : 1;
    return true;
  });
  nnoofyears = years;
  nnoofvarschosen = variables;
  nvarcount = variables + keys;
}

}  // namespace velk::definition

#pragma once
// The cross-sectional query of one reference year as plain values: what the generator reads of
// the catalogue tables and the globals, once, before it builds any command. Everything the command
// texts depend on is here, so that building them needs no table and no global.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value/value.h"
#include "frame/program_fwd.h"
#include "generation/clauses.h"
#include "generation/table_links.h"

namespace velk::generation {

// A chosen variable, in the query's display order.
struct ChosenVariable {
  std::string name;    // v_name, trimmed
  std::string type;    // v_typee, trimmed: Character, Date, Text, Numeric or Decimal
  std::string length;  // v_length as the catalogue writes it: "8", "9.2"
  std::string table;   // r_entity, trimmed
  // The code that replaces a null an outer join left in the column, as bare digits ("99999",
  // "9999.99"); empty for a type word that has none.
  std::string not_applicable;
};

struct CrossSectionQuery {
  std::string year{};     // the reference year, four digits
  std::string control{};  // ctbleanal of the chosen unit
  bool groupby = false;
  // A person, family or household query that holds a labour variable: jobsect hangs from
  // labrsumm for the run and the result carries the main job.
  bool main_job = false;
  std::string weight{};                     // the weight of the run, trimmed
  std::vector<ChosenVariable> variables{};  // display order; no variable is one of the unit's keys
  TableLinks tables{};                      // the links the call follows
  // With the main job: the code of jobid for a person without a labour summary row.
  std::string jobid_not_applicable{};
  // The type word of every catalogue variable by name (for the key columns of restrictions).
  std::map<std::string, std::string> types{};

  // The link of a table, compared as a whole name; nullptr when the links have none.
  const TableLink* Table(std::string_view name) const { return FindLink(tables, name); }
};

// The not-applicable code of a variable of this type word and catalogue length code, as bare
// digits: nines of the width for Character, Date, Text and Numeric, missingdecimalvalue for
// Decimal; empty for any other type word.
std::string NotApplicableCode(std::string_view v_typee, const engine::Value& v_length);

// The chosen unit of tblanaly: its control table (ctbleanal) and whether its rows are grouped.
struct ChosenUnit {
  std::string control;
  bool groupby = false;
  std::string csweight;
};
ChosenUnit ReadChosenUnit(frame::Program& p);

// Reads the query on screen for one year. REQUIRES: tblanaly and tblvarbi open in the session;
// the caller has already unchosen the variables that are keys of the unit. `links` are the links
// the call follows (with the main job, jobsect's main-job link already in them); `weight` is the
// weight of the run. The tables' record pointers, filters and orders are as they were afterwards.
CrossSectionQuery ReadCrossSectionQuery(frame::Program& p, std::string_view year, bool main_job,
                                        std::string_view weight, TableLinks links);

}  // namespace velk::generation

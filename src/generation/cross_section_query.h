#pragma once
// The cross-sectional query of one reference year as plain values: what the generator reads of
// the catalogue tables and the globals, once, before it builds any command. Everything the command
// texts depend on is here, so that building them needs no table and no global.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/program.h"

namespace velk::generation {

// One row of tbltable: how a survey table hangs from its parent.
struct JoinLink {
  std::string name;         // tablename, trailing blanks removed
  std::string stored_name;  // tablename as stored, with the blanks that fill the field
  bool islong = false;      // one file per year, in the year's folder
  std::string parent;
  std::vector<std::string> child_keys;   // chldkey1, Chldkey2, Chldkey3 up to the first blank one
  std::vector<std::string> parent_keys;  // parkey1, Parkey2, ... pairwise with child_keys
  std::string uniqueid;
  int e_num = 0;
};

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
  std::vector<JoinLink> tables{};           // every named row of tbltable, in stored order
  // With the main job: the code of jobid for a person without a labour summary row.
  std::string jobid_not_applicable{};

  // The row of a table, compared as a whole name; nullptr when tbltable has none.
  const JoinLink* Table(std::string_view name) const;
};

// The not-applicable code of a variable (bare digits), from its type word and length code.
using NotApplicableCode = std::function<std::string(const ChosenVariable&)>;

// Every named row of tbltable in stored order. REQUIRES: tbltable open in the session; its
// pointer, filter and order are as they were afterwards.
std::vector<JoinLink> ReadJoinLinks(frame::Program& p);

// Reads the query on screen for one year. REQUIRES: tblanaly and tblvarbi open in the session;
// the caller has already unchosen the variables that are keys of the unit. `links` are the links
// the call follows (with the main job, jobsect's main-job link already in them); `weight` is the
// weight of the run. The tables' record pointers, filters and orders are as they were afterwards.
CrossSectionQuery ReadCrossSectionQuery(frame::Program& p, std::string_view year, bool main_job,
                                        std::string_view weight, std::vector<JoinLink> links,
                                        const NotApplicableCode& not_applicable);

}  // namespace velk::generation

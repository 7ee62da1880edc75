#pragma once
// The links between the survey's data tables (tbltable), read once per generator call into plain
// structs that every join of the call follows, and the main-job link of the job table.
//
// A query that reports on the main job needs jobsect to hang from the labour summary labrsumm,
// matched on the main job's identifier mnjob28 (at most one job per person) instead of from the
// person control table loadcntl with its own jobid (one row per job). That link is the run's own:
// it is made in the links the call read, never in the catalogue on disk, so no end of a run (a
// stop, a crash, the process killed) can leave it behind for later runs.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/program_fwd.h"

namespace velk::generation {

// One row of tbltable, texts trimmed; a blank key is an empty text.
struct TableLink {
  std::string tablename;
  std::string stored;  // tablename as stored, with the blanks that fill the field
  bool islong = false;
  std::string parent;
  std::array<std::string, 3> chldkey{};  // chldkey1, Chldkey2, Chldkey3
  std::array<std::string, 3> parkey{};   // parkey1, Parkey2, Parkey3
  std::string uniqueid;
  int e_num = 0;
};
using TableLinks = std::vector<TableLink>;

// Every row of tbltable in record order (rows marked deleted left out), read from the program's
// directory in a work area of its own that is closed again; the current work area is the same
// afterwards. A field the table lacks reads as blank.
TableLinks ReadTableLinks(frame::Program& p);

// The non-blank child keys up to the first blank one, and the parent keys paired with them.
std::vector<std::string> ChildKeys(const TableLink& l);
std::vector<std::string> ParentKeys(const TableLink& l);

// The link of a table by name (whole name, trailing blanks ignored), or nullptr.
const TableLink* FindLink(const TableLinks& links, std::string_view tablename);

// Whether a table of `tables` other than `own` holds a field `name` as one of its keys (a child
// key or its unique identifier): the survey tables share only their keys, so a SELECT over those
// tables must name such a field with its table.
bool KeyOfAnotherTable(const TableLinks& links, const std::vector<std::string>& tables,
                       std::string_view name, std::string_view own);

// The jobsect link made the main-job link for this call: Chldkey2 "jobid", no unique identifier,
// parent "labrsumm", Parkey2 "mnjob28"; the first key pair and the rest stay. No jobsect row: no
// change.
void modifyrelationshiptable(TableLinks& links);
// The jobsect link back to its standard form (Chldkey2 and Parkey2 empty, unique identifier
// "jobid", parent "loadcntl"), when and only when its Chldkey2 is "jobid".
void restorerelationshiptable(TableLinks& links);

// The catalogue's own jobsect row put back to its standard link when it holds the main-job link
// (left by a program that rewrote the catalogue during its runs, or by a hand edit); writes nothing
// otherwise. True when the row was rewritten. Run control calls it before a run reads the links and
// in the clean-up of a stopped run.
bool RepairJobLink(frame::Program& p);

}  // namespace velk::generation

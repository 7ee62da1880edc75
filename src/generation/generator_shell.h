#pragma once
// What every generator does around its commands: the save-first question, the run's weight and
// its record in the query's parameter file, the table-state guards, the calling screen.

#include <optional>
#include <string>
#include <string_view>

#include "frame/program.h"

namespace velk::generation {

// The settings of a run's start: tables opened shared, texts compared as whole values, gnerror 0,
// gcnewquery empty, gcDataTable "query table/system table". Returns the opening mode before, which
// the end of a complete run puts back.
engine::dbf::OpenMode BeginRun(frame::Program& p);

// The save-first question (Q00003 when the query has unsaved changes, Save As on Yes), then the
// language, Help, Save and Save As commands taken away whatever the answer. True when the run goes
// ahead: gcnewquery then holds the saved path, or "yes" when nothing needed saving; otherwise
// gcnewquery is empty and I00008 has been shown, or I00074 for a query whose name breaks the
// name rule, or E00015 for a path of the Save As just made that no command can name.
bool SaveFirst(frame::Program& p);

// Whether the unit whose control table is `control` carries the main job when the query holds a
// labour variable (the longitudinal generators: the person unit only).
bool HasMainJob(std::string_view control, bool longitudinal);

// The weight of the run: gcWeight, trimmed, at most the parameter file's 8 characters; the query's
// default weight (definition::defaultweight) when gcWeight is "default".
std::string RunWeight(frame::Program& p);

// Records the weight in force in the query's parameter file (cWeight null for the default weight,
// else the chosen weight's name) and, when given, the out-of-scope choice (lOutscope). A query
// without a parameter file on disk records nothing.
void RecordParameters(frame::Program& p, std::optional<bool> out_of_scope);

// The two table-state guards of a run: the table current at the start and tblvarbi, recorded
// and restored tblvarbi first; `owner` names the generator in the restore's error.
void RecordGuards(frame::Program& p);
void RestoreGuards(frame::Program& p, std::string_view owner);

// The guards taken as a generator starts, before anything it reads selects another table, so
// they record the caller's table. The generator's end restores them; a refusal before that gives
// them back here; a stopped run (glkill) leaves them to killquery.
class RunGuards {
 public:
  RunGuards(frame::Program& p, std::string owner);
  RunGuards(const RunGuards&) = delete;
  RunGuards& operator=(const RunGuards&) = delete;
  ~RunGuards();

 private:
  frame::Program& p_;
  std::string owner_;
};

// The screen gcwherefrom names shown again (Services::show_wherefrom); a run started from the
// variables screen lets that screen skip its set-up once.
void ShowCallingForm(frame::Program& p);

}  // namespace velk::generation

#pragma once
// The query file dialog as Zip, Delete and Unzip reach it. Each takes the dialog as a parameter,
// so tests and callers may pass their own; by default they get QueryFileDialog.
//
// A dialog for a purpose ("delete", "zip" or "unzip") leaves the chosen file's full path in
// gcnewquery (empty when the user cancelled, with Glprocerror set) and, for an accepted file, its
// directory in gcQuerydir (ending in the separator), the path up to its last period in gcquerytbl,
// the path itself in gcvarbitbl (gcquerytbl followed by ".SQT" when it holds no period) and its
// bare name in gcfnamewithoutpath. The operations give those four back their values afterwards.

#include <functional>
#include <string_view>

#include "frame/program.h"

namespace velk::queryfiles {

using QueryDialog = std::function<void(frame::Program& p, std::string_view purpose)>;

// The Screen's file dialog with the purpose's prompt, button and file type, starting in
// gcQuerydir; it applies no name rule and no check of the files, which the operations make
// themselves where they matter.
void PlainQueryDialog(frame::Program& p, std::string_view purpose);

// The query file dialog the commands use: getqueryname, with its name rules and checks.
void QueryFileDialog(frame::Program& p, std::string_view purpose);

// The four globals that name the query on screen, kept for the length of an operation on another
// query and given back when it ends, however it ends.
class KeepQueryNames {
 public:
  explicit KeepQueryNames(frame::Program& p);
  ~KeepQueryNames();
  KeepQueryNames(const KeepQueryNames&) = delete;
  KeepQueryNames& operator=(const KeepQueryNames&) = delete;

 private:
  frame::Globals& g_;
  std::string querydir_, querytbl_, varbitbl_, fname_;
};

}  // namespace velk::queryfiles

/*
 * Asks for one query or zip file and spreads the answer over the globals that name a query.
 * KeepQueryNames has to be created before the dialog runs, since it copies the names the dialog
 * will overwrite and puts them back when destroyed. PlainQueryDialog asks the screen itself, while
 * QueryFileDialog hands over to getqueryname.
 */
#include "queryfiles/plain_query_dialog.h"

#include <optional>
#include <string>

#include "frame/line_writers.h"
#include "queryfiles/getqueryname.h"

namespace velk::queryfiles {

void PlainQueryDialog(frame::Program& p, std::string_view purpose) {
  const bool unzip = purpose == "unzip";
  const std::string prompt = purpose == "zip"      ? "Zip"
                             : purpose == "delete" ? "Delete"
                             : unzip               ? "Unzip"
                                                   : std::string(purpose);
  std::optional<std::string> chosen = p.screen.GetFile({.prompt = prompt + ": ",
                                                        .button = prompt,
                                                        .start_dir = p.g.gcQuerydir,
                                                        .types = {unzip ? "zip" : "sqt"},
                                                        .must_exist = true});
  frame::Globals& g = p.g;
  // No value and an empty path both count as cancelling. The four name globals are still untouched
  // at this point.
  if (!chosen || chosen->empty()) {
    g.gcnewquery.clear();
    g.Glprocerror = true;
    return;
  }
  const std::string& path = *chosen;
  g.gcnewquery = path;
  const size_t sep = path.find_last_of("/\\");
  if (sep != std::string::npos) g.gcQuerydir = path.substr(0, sep + 1);
  const size_t dot = path.find_last_of('.');
  // For /q/age.sqt this gives /q/age, with /q/ as the directory and the full path as gcvarbitbl.
  g.gcquerytbl = dot == std::string::npos ? path : path.substr(0, dot);
  g.gcvarbitbl = dot == std::string::npos ? path + ".SQT" : path;
  g.gcfnamewithoutpath = frame::TRIMFILENAME(path);
}

void QueryFileDialog(frame::Program& p, std::string_view purpose) { getqueryname(p, purpose); }

// g_ is declared first in the class and so is bound before the copies read through it. gcnewquery
// is not among them and keeps the dialog's answer.
KeepQueryNames::KeepQueryNames(frame::Program& p)
    : g_(p.g),
      querydir_(g_.gcQuerydir),
      querytbl_(g_.gcquerytbl),
      varbitbl_(g_.gcvarbitbl),
      fname_(g_.gcfnamewithoutpath) {}

KeepQueryNames::~KeepQueryNames() {
  g_.gcQuerydir = querydir_;
  g_.gcquerytbl = querytbl_;
  g_.gcvarbitbl = varbitbl_;
  g_.gcfnamewithoutpath = fname_;
}

}  // namespace velk::queryfiles

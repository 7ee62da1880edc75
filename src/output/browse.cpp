/*
 * Works out from gcbrowsetable which alias is browsed and whether it may be edited, and builds the
 * caption.
 */
#include "output/browse.h"

#include "frame/program.h"
#include "frame/text.h"

namespace velk::output {

bool BrowseEditable(const frame::Program& p) { return frame::RTrim(p.g.gcbrowsetable) == "sql"; }

std::string BrowseAlias(const frame::Program& p) {
  return BrowseEditable(p) ? p.g.gcfnamewithoutpath : p.g.gcbrowsetable;
}

std::string BrowseCaption(std::string_view alias, uint32_t rows, std::string_view language) {
  std::string count = std::to_string(rows);
  // A count of 42 gets eight blanks in front; a uint32_t has at most ten digits, so none is cut.
  if (count.size() < 10) count.insert(0, 10 - count.size(), ' ');
  return std::string(alias) + "   " + count +
         (frame::IsFrench(language) ? " Enregistrements extraits" : " Records retrieved");
}

}  // namespace velk::output

#pragma once
// Query > Unzip: an archive made by Query > Zip unpacked into its own directory.
//
// REQUIRES: the window set loaded (tblmess1 open for the messages).

#include <optional>
#include <string>
#include <vector>

#include "frame/program_fwd.h"
#include "queryfiles/plain_query_dialog.h"

namespace velk::queryfiles {

// The name of the one query whose definition files an archive holds, given the names of its
// entries: every entry must be a bare file name that is a query name followed by one of the
// archive's endings (any case), all of the same query name (any case), none twice. Otherwise
// `refused` is the first entry that breaks the rule and the result is nullopt; an archive without
// entries gives nullopt with `refused` empty.
std::optional<std::string> ArchivedQueryName(const std::vector<std::string>& entries,
                                             std::string& refused);

// The user picks an archive in `dialog` (purpose "unzip"; Cancel ends without a message). The
// archive is read and checked whole first: one that cannot be read shows E00031, one that holds
// anything but one query's definition files shows E00032 naming the entry, and nothing is written.
// When the query it holds (whatever the archive's name) already has its variables file in the
// archive's directory, Q00010 asks first: No shows I00008 and writes nothing. Afterwards the set of
// that name is exactly the archive's query: its files replace those there, and a file of the set
// the archive lacks (restrictions, sort order) goes, as one change that a crash cannot leave half
// made (set_change.h). An archive or entry over archiver::kMaxArchiveBytes shows E00123 and
// nothing is written. A file that cannot be written shows E00033 naming it, and the directory is
// as it was. Success shows I00050. The four
// query-name globals are given back their values from before; the unpacked query is not opened.
void unzipquery(frame::Program& p, const QueryDialog& dialog = QueryFileDialog);

}  // namespace velk::queryfiles

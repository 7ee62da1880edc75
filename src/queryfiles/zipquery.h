#pragma once
// Query > Zip and the zip at the end of a run: the definition files of a saved query packed into
// the archive name.zip beside them (name: gcfnamewithoutpath, directory: gcQuerydir).
//
// REQUIRES: the window set loaded (tblmess1 open for the messages).

#include <array>
#include <string_view>

#include "frame/program_fwd.h"
#include "queryfiles/plain_query_dialog.h"

namespace velk::queryfiles {

// The entries of a query's archive, in the order they are stored, each the query's name followed
// by the ending: the four files every saved query has, then restrictions and sort order when the
// query has them.
inline constexpr std::array<std::string_view, 6> kArchiveEndings = {".spt",  ".sqt", ".syt",
                                                                    "z.cdx", ".srt", ".sot"};
inline constexpr size_t kRequiredInArchive = 4;

// `cWherefrom` "mainmenu" (any case): the user picks the query in `dialog` (purpose "zip"); Cancel
// shows I00008 and touches nothing; a finished archive shows I00050. Any other caller (a
// generator's name): the current query, with I00053 on the status window and no message at the end.
// The new archive is packed beside an earlier one of the name and replaces it only when complete.
// When a file cannot be read (one of the four missing included) or the archive cannot be written,
// E00030 names that file, and the earlier archive, if any, is left as it was. On the menu path the
// four query-name globals are given back their values from before.
void zipquery(frame::Program& p, std::string_view cWherefrom,
              const QueryDialog& dialog = QueryFileDialog);

}  // namespace velk::queryfiles

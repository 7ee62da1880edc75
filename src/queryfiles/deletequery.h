#pragma once
// Query > Delete: saved queries deleted one after another, with what their runs left on disk and
// the registration of their result table, until the user declines to go on.
//
// REQUIRES: the window set loaded (the databases queries open, tblmess1 open for the messages).

#include <array>
#include <string_view>

#include "frame/program_fwd.h"
#include "queryfiles/plain_query_dialog.h"

namespace velk::queryfiles {

// The files of a query that Delete removes, in this order, each the query's path without extension
// followed by the ending. The result table's registration goes after the first twelve. The data
// dictionary (".DIC") is not among them: it stays.
inline constexpr std::array<std::string_view, 17> kDeletedEndings = {
    ".SQT", ".SOT", ".SPT", ".SRT", ".SYT", "z.CDX", ".LAY", ".LAB", ".COD",
    ".SQL", ".TXT", ".DAT", ".SQR", ".DBF", ".ZIP",  ".UST", ".BAK"};
inline constexpr size_t kDeletedBeforeRegistration = 12;

// Each pass: the user picks a query in `dialog` (purpose "delete"). Its result table counts as
// registered only when queries holds a table of the query's name whose path is the query's own
// result file (".DBF", or ".SQR" of older versions, beside the query): a same-named table of
// another directory is never touched. When there is none, Q00008 asks whether to go on (No deletes
// nothing). Then every file of kDeletedEndings that exists is deleted in order, the registration
// removed after the twelfth (without its file, which goes next). Q00006 (nothing deleted: Cancel,
// No, or no file found) or Q00007 asks whether to delete another; No ends the command. The current
// database and the four query-name globals are the same afterwards, also when a file cannot be
// deleted (an engine::Error, for the error handler).
void deletequery(frame::Program& p, const QueryDialog& dialog = QueryFileDialog);

}  // namespace velk::queryfiles

#pragma once
// Language switching: the language command, setlang2 (every tbltrans row applied in the language
// in force, the restriction lines' words rewritten) and changemultivalue. The language is held in
// Program::chosenlang and Globals::gclanguage alike ("E" or "F").
//
// REQUIRES the window set's data environment (tbltrans, tbloper, tblwhere open). Rows are applied
// through Program::paths; a row whose path names nothing is a fault of the catalogue and goes to
// the error handler (faterror while the trap is armed, the untrapped report otherwise), and the
// loop goes on with the next row. Rows addressing a form of the window set that this program has
// not built (no path of it registered) are passed over.

#include <string>
#include <string_view>
#include <vector>

#include "frame/program_fwd.h"

namespace velk::frame {

// The exact path of the AND/OR button's rows, also the key of the join words of restrictions.
inline constexpr std::string_view kAndOrPath = "FrmWhere.PageFrame1.PgeRestrict.CmdAndOr.Caption";
// The unnamed query's placeholder name in each language (Windows-1252).
inline constexpr std::string_view kNewQueryE = "NEW QUERY";
inline constexpr std::string_view kNewQueryF = "NOUVELLE REQU\xCATE";

// The language command (CmdChooseLang.Click): English to French or back, then setlang2. The query's
// unsaved-changes state and the settings table are left alone.
void CmdChooseLang_Click(Program& p);

// Captions, prompts and restriction words in the language in force; prefix comparison afterwards.
// tblwhere is the current table when it returns.
void setlang2(Program& p);

// Sets the caption of a control that has several, from the row of value `nvalueno`; whole-value
// comparison afterwards. Without a matching row nothing changes.
void changemultivalue(Program& p, std::string_view cobjectname1, std::string_view cformname,
                      int nvalueno);

// One tbltrans row as the caption loop reads it.
struct TransRow {
  std::string property;  // trailing blanks dropped
  int typeofob = 0;
  int valueno = 0;
  bool multival = false;
  std::string valuee, valuef;  // trailing blanks dropped
  std::string variable;        // trailing blanks dropped
};
// The live rows of tbltrans in stored order.
std::vector<TransRow> ReadTransRows(Program& p);
// Whether the caption loop applies the row now (plain rows always; multi-valued rows of the two
// multi-valued properties when their value number is the one in force).
bool RowApplies(const Program& p, const TransRow& row);
// The row's text in `language`, with its variable's value appended.
std::string RowText(const Program& p, const TransRow& row, std::string_view language);
// Applies one row (the caller has checked RowApplies). Raises what the registry raises.
void ApplyRow(Program& p, const TransRow& row, std::string_view language);
// Whether the row addresses a form of the window set that this program has not built.
bool RowOfMissingForm(const Program& p, const TransRow& row);

}  // namespace velk::frame

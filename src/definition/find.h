#pragma once
// The Find box frmFind and the two commands of the View menu that list variables on the variables
// screen: Selected Variables (cmdpreview) and Search Data Definitions (cmdfind).
//
// The Find box searches the dictionary tblvarbi, in the order of its name index, for the text of
// its search box (blanks at the ends dropped) in the fields of its scope: the short name; the long
// name of the language in force; or all of the short name, the long name, the description, the
// type word and the format of that language and the length text (the length rounded, ".0" after
// it). Without Match case the comparison ignores case. The variable found is shown alone on the
// variables screen with every occurrence shown in capitals (the format and the length are not;
// their boxes, and the type's, turn white). The highlight lives in the box's state only
// (FindHighlight): the dictionary's record is never changed, and the highlight goes before the
// next search and when the box closes.
//
// REQUIRES the window set loaded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "definition/query_screens.h"

namespace velk::definition {

// Selected Variables: the chosen variables listed (I00002 when none), with OK and Cancel, then
// I00059. Saves the table state under nvarselectselect, nvarselectrecord, cvarselectfilter.
void cmdpreview_Click(QueryScreens& q);
// Search Data Definitions: the variables screen with the search caption and an empty list, the Find
// box shown, and every command but the language, Quit, Help, Data dir. and the Query pad disabled.
// Saves the table state under nfindstringselect, nfindstringrecord, cfindstringfilter.
void cmdfind_Click(QueryScreens& q);

// The box shown: Find Next enabled while the text is not blank; the next search starts at the top.
void frmFind_Show(QueryScreens& q);
// A change of the search text (a key press, the box's text changed or left): the next search
// starts at the top.
void cboString_Change(QueryScreens& q, std::string_view text);
// Find Next: the next match shown, or Q00004 at the end after matches (Yes: from the top again),
// or I00021 when nothing matches.
void frmFind_cmdFind_Click(QueryScreens& q);
// Cancel (and the quit command while the box is shown): the highlight undone, the commands given
// back as the selection stands, the table state of the command restored and the screen the user
// came from shown again.
void hidefrmfind(QueryScreens& q);

// What the screens show for `field` of tblvarbi's record `recno` while the Find box shows it as
// its match: the text with the match in capitals; nullopt for the stored text.
std::optional<std::string> FindHighlight(const QueryScreens& q, uint32_t recno,
                                         std::string_view field);

// The length text the All scope searches: "12.0" for 12, "7.0" for 7.2.
std::string LengthText(const engine::Value& length);
// Every occurrence of `search` in `text`, found without regard to case, replaced by `search`.
std::string substring(std::string_view text, std::string_view search);

}  // namespace velk::definition

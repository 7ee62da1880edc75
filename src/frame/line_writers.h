#pragma once
// The command buffer of the query generators and the line writer of the output files.
//
// Command buffer: a generated command is held in the 32 command strings gl1 to gl32 (Globals::gl),
// at most 254 characters each. Invariant after every WRITELINE: strings 1 to n - 1 of the command
// (n = the caller's string number) have been written to the listing table, one record each, in
// order; string n holds 0 to 254 characters and has not been written yet. No string begins with
// ".." where a blank or comma before the cut lets it be avoided.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::frame {

inline constexpr int kCommandStringWidth = 254;

// Appends `fragment` to the command. Each string that fills is written to the listing table (alias
// `listing`, text field cText at least 254 wide) and `nlno` advances past it; a string the fragment
// fills exactly is written when the next fragment arrives. The fragment may gain blanks (the ".."
// rule), and is given back with them. On overflow `nlno` is gnMaxgl + 1 (33), every string has been
// written and the rest of the fragment is dropped; the caller reports it. A current string holding
// a single blank counts as empty. The current work area is the same afterwards, overflow included.
// REQUIRES 1 <= nlno <= gnMaxgl and the listing table open.
void WRITELINE(Program& p, std::string& fragment, std::string_view listing, int& nlno);

// Appends `text` to the line table (alias `table`, one text field cText) as lines no wider than
// `width`: each piece ends after the last comma or blank within the width (which stays at its end);
// a piece with neither is cut at the width. An empty text appends nothing; a single blank appends a
// blank line. The current work area is the same afterwards. REQUIRES width >= 1.
void WRITELINE2(Program& p, std::string_view text, std::string_view table, int width);

// The bare name of a file: the text after the last separator, less its last four characters (a
// period and a three-letter extension) when that text holds a period. Trailing blanks of
// the path make no difference; an empty path gives an empty name.
std::string TRIMFILENAME(std::string_view path);

}  // namespace velk::frame

#pragma once
// Coded messages. Every message the running program shows is a row of the message table tblmess1
// (code, English text, French text), shown through dispmess under a title fixed by the message's
// kind and the language in force.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::frame {

// Shows the message `code` (a kind letter E, I, Q or W and five digits): its text in the window
// set's language, one blank, and `custom` (a single blank when it is empty or blanks only), under
// the title of its kind and language, one blank and the five digits.
// E: stop sign, OK; I: information sign, OK; Q: question mark, Yes/No; W: exclamation mark,
// OK/Cancel. The answer is left in gndispcode. An I message with `wait` goes to the status window
// instead, which stays shown after the call returns, and gndispcode is left empty.
// A code the table does not hold shows only the caller's text. The current work area is the same
// afterwards; tblmess1's record pointer rests on the message.
void dispmess(Program& p, std::string_view code, std::string_view custom = {}, bool wait = false);

// The title words of a message kind in a language ("E" or "F"): "System Question" ...
std::string MessageTitleWords(char kind, std::string_view language);

// The text of a message of tblmess1 in a language, trailing blanks cut; empty when the table holds
// no such code. Moves tblmess1's record pointer to the message. When the table is not open or
// cannot be read, the program's own text naming the table and what is wrong with it stands in,
// and Program::message_table_fault says why.
std::string MessageText(Program& p, std::string_view code, std::string_view language);

// The text that stands in for every message while tblmess1 cannot be read.
std::string UnreadableMessagesText(std::string_view why);

}  // namespace velk::frame

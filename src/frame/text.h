#pragma once
// Texts and paths as the program holds them. Every text of the program (globals, table fields,
// messages, the caller's texts of the Screen service) is Windows-1252 bytes, as the engine holds
// them; paths become file-system paths only at the moment a file is touched, through ToPath, so a
// directory with blanks or accented letters works wherever its text travels.

#include <optional>
#include <string>
#include <string_view>

#include "engine/fs/fs.h"

namespace velk::frame {

// The text without its trailing blanks.
std::string RTrim(std::string_view s);
// The text without leading and trailing blanks.
std::string AllTrim(std::string_view s);
// Whether the text is empty or holds only blanks.
bool IsBlank(std::string_view s);
// Equal as whole values once trailing blanks are dropped, without regard to case.
bool SameNoCase(std::string_view a, std::string_view b);

// The file-system path a program text names (Windows-1252 to the file system's UTF-8; backslashes
// are separators).
engine::fs::Path ToPath(std::string_view text);
// The program text of a path; nullopt when the path holds a character Windows-1252 cannot hold.
std::optional<std::string> PathText(const engine::fs::Path& path);
// The directory text ending in exactly one separator; an empty text stays empty.
std::string WithSeparator(std::string_view dir);

// The file system's separator, which the program writes wherever a path "ends in a backslash".
inline constexpr char kSep = '/';

}  // namespace velk::frame

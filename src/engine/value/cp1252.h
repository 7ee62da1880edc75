#pragma once
// Conversion between the engine's Windows-1252 bytes and UTF-8, for the user interface and the
// catalogue sources. The engine itself never converts.

#include <optional>
#include <string>
#include <string_view>

namespace velk::engine {

std::string Cp1252ToUtf8(std::string_view bytes);

// Converts UTF-8 text to Windows-1252. A character that Windows-1252 cannot hold, or text that is
// not valid UTF-8, gives nullopt, so that a caller never stores a silently altered text.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

}  // namespace velk::engine

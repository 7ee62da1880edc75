#pragma once
// Conversion between the engine's Windows-1252 bytes and UTF-8, for the user interface and the
// catalogue sources (the engine itself never converts), and the one rule of upper and lower case
// of Windows-1252 text that UPPER, LOWER and the program all use.

#include <optional>
#include <string>
#include <string_view>

namespace velk::engine {

std::string Cp1252ToUtf8(std::string_view bytes);

// Converts UTF-8 text to Windows-1252. A character that Windows-1252 cannot hold, or text that is
// not valid UTF-8, gives nullopt, so that a caller never stores a silently altered text.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// Letters of Windows-1252 to capitals or small letters: the ASCII letters, the accented letters
// (0xC0-0xDE and 0xE0-0xFE but the multiplication and division signs), s, o-e and z with their
// marks (0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E) and y with diaeresis (0x9F/0xFF). The German sharp s, the
// micro sign and the letters without a capital of their own stay as they are.
void Cp1252UpperInPlace(std::string& text);
void Cp1252LowerInPlace(std::string& text);
std::string Cp1252Upper(std::string_view text);
std::string Cp1252Lower(std::string_view text);

}  // namespace velk::engine

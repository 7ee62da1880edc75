#pragma once
// The edge between the program's Windows-1252 texts and Qt's strings.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace velk::frame::forms {

// A program text for the screen; its carriage returns (with or without a line feed) become line
// breaks.
QString ToQt(std::string_view text);
// A screen text for the program; nullopt when Windows-1252 cannot hold it.
std::optional<std::string> FromQt(const QString& text);

}  // namespace velk::frame::forms

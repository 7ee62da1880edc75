#pragma once
// The file dialog of the Screen service on Qt Widgets: Qt's own dialog (so that the prompt and the
// accept button can carry the purpose's captions), modal over `parent`.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "frame/screen.h"

namespace velk::frame::forms {

// Shows the dialog until the user cancels or picks a file whose path Windows-1252 can hold (a
// path it cannot hold is refused with a warning and the dialog comes back in that directory).
std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialog& dialog);

// The name filter offering `types` (both spellings of each extension, since names match without
// regard to case), then every file; empty for no types.
QStringList NameFilters(const FileDialog& dialog);

// Warns that the name of what was picked holds characters the program's tables cannot keep.
void WarnUnkeepableName(QWidget* parent, const QString& title, bool folder);

}  // namespace velk::frame::forms

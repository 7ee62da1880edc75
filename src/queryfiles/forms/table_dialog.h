#pragma once
// The plain file dialog of Tables > Remove, as the registry's removal asks for it.

#include <QWidget>

#include "queryfiles/registry.h"

namespace velk::queryfiles::forms {

// A PickTable over Qt's own file dialog (so its prompt and button captions can be set), opened
// over `parent`.
PickTable QtTableDialog(QWidget* parent);

}  // namespace velk::queryfiles::forms

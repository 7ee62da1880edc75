#pragma once
// The shared controls of the screens and the helpers that put catalogue texts on widgets. Each
// button class only fixes the settings its instances share; every instance has its own Click.
//
// Captions and prompts arrive as Windows-1252 texts with the "\<" access-key marker; on screen the
// letter after the marker is underlined and chooses the control with Alt.

#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <string>
#include <string_view>

#include "frame/object_paths.h"

class QAction;
class QWidget;

namespace velk::frame::forms {

// A catalogue caption for Qt: "\<" marks the access letter ("&" for Qt), a literal "&" is doubled.
QString ToQtCaption(std::string_view text);

// A toolbar button: a picture or a short text, no caption of its own.
class ToolButton : public QToolButton {
  Q_OBJECT
 public:
  explicit ToolButton(const QString& name, QWidget* parent = nullptr);
};

// The back button of the sub sub theme and variables screens.
class RetrievBack : public QPushButton {
  Q_OBJECT
 public:
  explicit RetrievBack(const QString& name, QWidget* parent = nullptr);
};

// A standard button; each instance sets its caption (catalogue marker allowed).
class CmdStand : public QPushButton {
  Q_OBJECT
 public:
  CmdStand(const QString& name, std::string_view caption, QWidget* parent = nullptr);
};

// A small button (AND/OR, brackets); each instance sets its caption.
class CmdHalfStand : public QPushButton {
  Q_OBJECT
 public:
  CmdHalfStand(const QString& name, std::string_view caption, QWidget* parent = nullptr);
};

// Registers the caption of a widget under `object` ("FrmVariables.cmdOK"): `.Caption`, a button's
// text or a top-level form's window title.
void RegisterCaption(ObjectPaths& paths, const std::string& object, QAbstractButton* button);
void RegisterTitle(ObjectPaths& paths, const std::string& object, QWidget* form);

}  // namespace velk::frame::forms

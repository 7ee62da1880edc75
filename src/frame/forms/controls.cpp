#include "frame/forms/controls.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "frame/forms/qt_text.h"

namespace velk::frame::forms {

QString ToQtCaption(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '<') {
      out += '&';
      ++i;
    } else if (text[i] == '&') {
      out += "&&";
    } else {
      out += text[i];
    }
  }
  return ToQt(out);
}

ToolButton::ToolButton(const QString& name, QWidget* parent) : QToolButton(parent) {
  setObjectName(name);
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
}

RetrievBack::RetrievBack(const QString& name, QWidget* parent)
    : QPushButton(QStringLiteral("<< Previous "), parent) {
  setObjectName(name);
  setStatusTip(QString());
}

CmdStand::CmdStand(const QString& name, std::string_view caption, QWidget* parent)
    : QPushButton(ToQtCaption(caption), parent) {
  setObjectName(name);
  setAutoDefault(false);
}

CmdHalfStand::CmdHalfStand(const QString& name, std::string_view caption, QWidget* parent)
    : QPushButton(ToQtCaption(caption), parent) {
  setObjectName(name);
  setAutoDefault(false);
  setMinimumWidth(0);
}

void RegisterCaption(ObjectPaths& paths, const std::string& object, QAbstractButton* button) {
  paths.Add(object + ".Caption", [w = QPointer<QAbstractButton>(button)](std::string_view t) {
    if (w) w->setText(ToQtCaption(t));
  });
}

void RegisterTitle(ObjectPaths& paths, const std::string& object, QWidget* form) {
  paths.Add(object + ".Caption", [w = QPointer<QWidget>(form)](std::string_view t) {
    if (w) w->setWindowTitle(ToQt(t));
  });
}

}  // namespace velk::frame::forms

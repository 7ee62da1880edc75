#include "frame/forms/qt_text.h"

#include "engine/value/cp1252.h"

namespace velk::frame::forms {

QString ToQt(std::string_view text) {
  QString s = QString::fromStdString(engine::Cp1252ToUtf8(text));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

std::optional<std::string> FromQt(const QString& text) {
  return engine::Utf8ToCp1252(text.toStdString());
}

}  // namespace velk::frame::forms

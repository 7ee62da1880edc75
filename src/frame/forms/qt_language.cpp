#include "frame/forms/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "frame/program.h"

namespace velk::frame::forms {

bool UseToolkitLanguage(std::string_view language) {
  static QTranslator* french = nullptr;
  const bool want = IsFrench(language);
  if (want == (french != nullptr)) return true;
  if (!want) {
    QCoreApplication::removeTranslator(french);
    delete french;
    french = nullptr;
    return true;
  }
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  french = t;
  return true;
}

}  // namespace velk::frame::forms

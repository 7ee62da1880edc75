#include "frame/forms/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string_view>

#include "frame/program.h"

namespace velk::frame::forms {
namespace {

// The file dialogs' words for a folder and a drive, which Debian's French translations of the
// toolkit leave in English.
class FileTypesFrench : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr,
                    int = -1) const override {
    if (std::string_view(context) != "QAbstractFileIconProvider") return {};
    const std::string_view s(source);
    if (s == "Folder" || s == "File Folder") return QString::fromUtf8("Dossier");
    if (s == "Drive") return QString::fromUtf8("Lecteur");
    if (s == "File") return QString::fromUtf8("Fichier");
    if (s == "Unknown") return QString::fromUtf8("Inconnu");
    return {};
  }
};

}  // namespace

bool UseToolkitLanguage(std::string_view language) {
  static QTranslator* french = nullptr;
  static QTranslator* file_types = nullptr;
  const bool want = IsFrench(language);
  if (want == (french != nullptr)) return true;
  // The kinds of file the dialogs show come from the system's type database in the default
  // locale's language.
  QLocale::setDefault(want ? QLocale(QLocale::French, QLocale::Canada) : QLocale::system());
  if (!want) {
    QCoreApplication::removeTranslator(french);
    delete french;
    french = nullptr;
    QCoreApplication::removeTranslator(file_types);
    delete file_types;
    file_types = nullptr;
    return true;
  }
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  french = t;
  file_types = new FileTypesFrench(QCoreApplication::instance());
  QCoreApplication::installTranslator(file_types);
  return true;
}

}  // namespace velk::frame::forms

#include "frame/forms/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "frame/forms/qt_text.h"

namespace velk::frame::forms {

QStringList NameFilters(const FileDialog& d) {
  if (d.types.empty()) return {};
  QStringList patterns;
  for (const std::string& t : d.types) {
    patterns << QString("*.%1").arg(QString::fromStdString(t).toLower())
             << QString("*.%1").arg(QString::fromStdString(t).toUpper());
  }
  return {QString("(%1)").arg(patterns.join(' ')), QStringLiteral("(*)")};
}

void WarnUnkeepableName(QWidget* parent, const QString& title, bool folder) {
  QMessageBox::warning(
      parent, title,
      folder ? QStringLiteral("The name of this folder holds characters the program cannot keep. "
                              "Choose another folder.\n"
                              "Le nom de ce dossier contient des caract\u00e8res que le programme "
                              "ne peut pas garder. Choisissez un autre dossier.")
             : QStringLiteral("The name of this file holds characters the program cannot keep. "
                              "Choose another file.\n"
                              "Le nom de ce fichier contient des caract\u00e8res que le programme "
                              "ne peut pas garder. Choisissez un autre fichier."));
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialog& d) {
  const QString title = ToQt(d.title.empty() ? d.prompt : d.title);
  QString from = ToQt(d.start_dir);
  for (;;) {
    QFileDialog dialog(parent, title);
    dialog.setObjectName("FileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Any name is handed back: whoever asked checks that the file exists and says so in its own
    // words, never the dialog in the toolkit's.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(from);
    if (!d.file_name.empty()) dialog.selectFile(ToQt(d.file_name));
    if (!d.prompt.empty()) dialog.setLabelText(QFileDialog::FileName, ToQt(d.prompt));
    if (!d.button.empty()) dialog.setLabelText(QFileDialog::Accept, ToQt(d.button));
    if (const QStringList filters = NameFilters(d); !filters.isEmpty()) {
      dialog.setNameFilters(filters);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    const QString picked = dialog.selectedFiles().front();
    if (auto text = FromQt(picked)) return text;
    WarnUnkeepableName(parent, title, false);
    from = QFileInfo(picked).absolutePath();
  }
}

}  // namespace velk::frame::forms

#include "queryfiles/forms/table_dialog.h"

#include <QFileDialog>
#include <QStringList>

#include "frame/forms/qt_text.h"

namespace velk::queryfiles::forms {

PickTable QtTableDialog(QWidget* parent) {
  return [parent](const TableDialog& d) -> std::optional<std::string> {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(frame::forms::ToQt(d.start_dir));
    dialog.setLabelText(QFileDialog::FileName, frame::forms::ToQt(d.prompt));
    dialog.setLabelText(QFileDialog::Accept, frame::forms::ToQt(d.button));
    QStringList patterns;
    for (const std::string& t : d.types) {
      // Names match without regard to case, so both spellings of the extension are offered.
      patterns << QString("*.%1").arg(QString::fromStdString(t).toLower())
               << QString("*.%1").arg(QString::fromStdString(t).toUpper());
    }
    dialog.setNameFilter(QString("(%1)").arg(patterns.join(' ')));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return frame::forms::FromQt(dialog.selectedFiles().front());
  };
}

}  // namespace velk::queryfiles::forms

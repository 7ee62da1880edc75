#pragma once
// frmStatus: the modeless status window. The user cannot close it; it shows a title and one
// word-wrapped label (lblmess) and paints at once when shown, so it stays readable while the
// program works on the GUI thread.

#include <QDialog>

#include "frame/screen.h"

class QLabel;

namespace velk::frame::forms {

class FrmStatus : public QDialog {
  Q_OBJECT
 public:
  explicit FrmStatus(QWidget* main_window);
  // Shows the window with its title and text; a window that was hidden is first placed as `where`
  // says relative to the main window, one already shown stays where it is.
  void ShowMessage(const QString& title, const QString& text, const StatusPlacement& where);
  QString text() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override {}

 private:
  QWidget* main_;
  QLabel* lblmess_;
};

}  // namespace velk::frame::forms

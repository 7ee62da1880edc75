#include "frame/forms/frm_status.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace velk::frame::forms {

FrmStatus::FrmStatus(QWidget* main_window)
    : QDialog(main_window, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      main_(main_window) {
  setObjectName("frmStatus");
  setModal(false);
  setWindowTitle(QString());
  setFixedSize(360, 90);
  lblmess_ = new QLabel(this);
  lblmess_->setObjectName("lblmess");
  lblmess_->setWordWrap(true);
  lblmess_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblmess_);
  setCursor(Qt::WaitCursor);
}

void FrmStatus::ShowMessage(const QString& title, const QString& text,
                            const StatusPlacement& where) {
  setWindowTitle(title);
  lblmess_->setText(text);
  // Placed as it opens; while it stays up it keeps its place, each message replacing the last
  // one's text where the user reads it (a new place applies the next time it opens).
  if (main_ != nullptr && !isVisible()) {
    const QRect m = main_->frameGeometry();
    if (where.auto_center) {
      move(m.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    } else {
      move(m.left() + where.left, m.top() + where.top);
    }
  }
  show();
  raise();
  repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString FrmStatus::text() const { return lblmess_->text(); }

void FrmStatus::closeEvent(QCloseEvent* e) { e->ignore(); }

}  // namespace velk::frame::forms

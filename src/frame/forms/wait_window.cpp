#include "frame/forms/wait_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velk::frame::forms {

WaitWindow::WaitWindow(QWidget* parent, const QString& text)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("waitwindow");
  setModal(true);
  auto* label = new QLabel(text, this);
  label->setObjectName("lbltext");
  label->setFrameStyle(QFrame::Box);
  label->setMargin(8);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
}

}  // namespace velk::frame::forms

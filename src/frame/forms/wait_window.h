#pragma once
// A wait window: a small frameless window with a text that stays until the user presses a key or
// clicks.

#include <QDialog>

namespace velk::frame::forms {

class WaitWindow : public QDialog {
  Q_OBJECT
 public:
  WaitWindow(QWidget* parent, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent*) override { accept(); }
  void mousePressEvent(QMouseEvent*) override { accept(); }
};

}  // namespace velk::frame::forms

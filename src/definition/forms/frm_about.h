#pragma once
// The Qt side of the About box frmAbout: a modeless window without minimise or maximise button,
// created once and only hidden and shown, centred on the main window each time it is shown. It
// draws About (../about.h); OK and the window's close button hide it through
// frmAbout_cmdOK_Click.

#include <QWidget>
#include <map>
#include <string>

#include "definition/about.h"

class QCloseEvent;
class QFrame;
class QLabel;
class QPushButton;

namespace velk::definition::forms {

class FrmAbout : public QWidget, public AboutView {
  Q_OBJECT
 public:
  // The window is parented to `main_window` when given, else owned by this object's caller.
  explicit FrmAbout(About& a, QWidget* main_window = nullptr);
  ~FrmAbout() override;
  FrmAbout(const FrmAbout&) = delete;
  FrmAbout& operator=(const FrmAbout&) = delete;

  void Redraw() override;
  // A label of the box by its control name ("lblVersion2").
  QLabel* label(std::string_view name) const;

  QFrame* Line1;
  QPushButton* cmdOK;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  About& a_;
  std::map<std::string, QLabel*, std::less<>> labels_;
};

}  // namespace velk::definition::forms

#pragma once
// The Qt side of the output options dialog frmOptions and the weight dialog frmWeight: modeless
// windows without a control box, above the other windows while shown, created once and only
// hidden and shown. They draw RunDialogs and hand the user's actions to run_dialogs.h. The options
// dialog's set-up runs each time it becomes the active window; the weight dialog forgets its
// shown pick each time it stops being the active window.

#include <QWidget>

#include "definition/run_dialogs.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace velk::definition::forms {

class FrmOptions : public QWidget {
  Q_OBJECT
 public:
  FrmOptions(RunDialogs& d, QWidget* parent);
  void Draw();

  QLabel* lblheader;
  std::vector<QCheckBox*> outputs;  // in the order of kOutputOptions
  QCheckBox *chkWeight, *chkOutofscope;
  QPushButton *cmdOK, *cmdCancel;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  RunDialogs& d_;
};

class FrmWeight : public QWidget {
  Q_OBJECT
 public:
  FrmWeight(RunDialogs& d, QWidget* parent);
  void Draw();

  QLabel *lblDefaultwgt, *lblDefaultval, *lblChosenwgt, *lblChosenval, *lblOverride;
  QListWidget* lstWeight;
  QPushButton *cmdChosen, *cmdDefault, *cmdBack;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  RunDialogs& d_;
  QWidget* main_;
};

// Owns both dialogs (parented to `main_window` when given) and draws the state for the logic.
class RunDialogsForms : public DialogsView {
 public:
  RunDialogsForms(RunDialogs& d, QWidget* main_window = nullptr);
  ~RunDialogsForms() override;
  RunDialogsForms(const RunDialogsForms&) = delete;
  RunDialogsForms& operator=(const RunDialogsForms&) = delete;

  FrmOptions* options() const { return options_; }
  FrmWeight* weight() const { return weight_; }
  void Redraw() override;
  void Busy(bool on) override;

 private:
  RunDialogs& d_;
  FrmOptions* options_;
  FrmWeight* weight_;
  bool own_;
};

}  // namespace velk::definition::forms

#pragma once
// The variables screen FrmVariables: a window of its own, created once and only hidden and shown,
// without a control box. It draws what QueryScreens holds for it (Part::kVariables, kTexts,
// kScreens) and hands the check box, the row changes and the buttons to variables.h. Moving to
// another row redraws the details of the variable on it. Losing the active window runs LostFocus.

#include <QWidget>

#include "definition/query_screens.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velk::frame::forms {
class RetrievGrid;
}

namespace velk::definition::forms {

class FrmVariables : public QWidget {
  Q_OBJECT
 public:
  FrmVariables(QueryScreens& q, QWidget* parent);
  void Draw(Part part);

  frame::forms::RetrievGrid* grdvariables;
  QPlainTextEdit* edtdesc;
  QLineEdit *txttype, *txtlength, *txtformat;
  QListWidget* grdcodes;
  QPushButton *CmdPrevious, *cmdOK, *cmdCancel;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void DrawDetails();
  void Guarded(const char* routine, const std::function<void()>& fn);
  QueryScreens& q_;
  std::string long_name_field_;
  bool placed_ = false;
};

}  // namespace velk::definition::forms

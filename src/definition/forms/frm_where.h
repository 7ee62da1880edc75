#pragma once
// The Qt side of the Query Wizard frmwhere: a window without a control box, modal while shown,
// with the sort order page (page 1) and the restriction page (page 2) as tabs. It draws Wizard and
// hands the user's actions to wizard.h; it closes only through the pages' closing buttons.

#include <QDialog>
#include <functional>

#include "definition/wizard.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace velk::definition::forms {

class FrmWhere : public QDialog, public WizardView {
  Q_OBJECT
 public:
  FrmWhere(Wizard& w, QWidget* parent);
  ~FrmWhere() override;
  void Redraw() override;

  QTabWidget* Pageframe1;
  // The restriction page.
  QPlainTextEdit* RestrictInstr;
  QLabel *LblField, *LblOperator, *LblValue, *Lblyear;
  QComboBox *CboFields, *CboOperator, *CboValue, *cboYears;
  QLineEdit *Edtlname, *Txtvalue;
  QListWidget* GrdRestriction;
  QPushButton *CmdAndOr, *CmdLBracket, *CmdRBracket, *CmdRemove, *CmdAdd, *CmdCancel,
      *CmdSaveRestriction;
  // The sort order page.
  QPlainTextEdit* OrderInstr;
  QLabel *LblSelected, *OrdLblyear;
  QListWidget* Grdqueryflds;
  // The sort list: Column1 the direction (a click on it toggles the key's), Column2 the column.
  QTableWidget* Grdordbyflds;
  QLineEdit* edtlname;
  QComboBox* OrdcboYears;
  QPushButton *OrdCmdAdd, *OrdCmdRemove, *Cmdcancel, *CmdSaveOrder;

 protected:
  void reject() override {}  // Escape does not close it
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Each page: its widgets (the page returned, for its tab), the connection of their signals, and
  // their drawing from the wizard's state.
  QWidget* BuildOrderPage();
  void ConnectOrderPage();
  void RedrawOrderPage();
  void DrawSortList();
  QWidget* BuildRestrictPage();
  void ConnectRestrictPage();
  void RedrawRestrictPage();
  // `fn` run under the error trap as `routine`, unless the signal comes from a redraw.
  std::function<void()> Guarded(const char* routine, std::function<void()> fn);

  Wizard& w_;
  QWidget* order_page_ = nullptr;
  bool drawing_ = false;
};

}  // namespace velk::definition::forms

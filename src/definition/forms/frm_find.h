#pragma once
// The Qt side of the Find box frmFind: a small modeless window without a control box, kept on top
// of the other screens while it is shown, created once and only hidden and shown. It draws
// FindState (Part::kFind) and hands the search text, the scope, Match case, Find Next and Cancel
// to find.h. Its captions come from the translation table through the program's path registry.
//
// The box joins the query screens' view: created after them, it takes the view's place and
// passes every redraw on to the view it replaced.

#include <QDialog>

#include "definition/query_screens.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velk::definition::forms {

class FrmFind : public QDialog, public View {
  Q_OBJECT
 public:
  FrmFind(QueryScreens& q, QWidget* parent);
  ~FrmFind() override;
  FrmFind(const FrmFind&) = delete;
  FrmFind& operator=(const FrmFind&) = delete;

  void Redraw(Part part) override;
  void DetachYears() override;
  void AttachYears() override;

  QLabel *lblPrompt, *lblopgTitle;
  QComboBox* cboString;
  QButtonGroup* opgScope;
  QRadioButton *optSvname, *optLvname, *optAll;
  QCheckBox* chkCase;
  QPushButton *cmdFind, *cmdCancel;

 protected:
  void reject() override {}  // Escape does not close it: Cancel does
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Draw();
  void Guarded(const char* routine, const std::function<void()>& fn);
  QueryScreens& q_;
  View* next_;
  bool drawing_ = false;
};

}  // namespace velk::definition::forms

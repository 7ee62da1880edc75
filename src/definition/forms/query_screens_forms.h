#pragma once
// The Qt side of the query screens: FrmSubtheme (the query definition screen, the main window's
// central widget when a main window is given) and FrmSubsubtheme (a window of its own over it).
// Both are created once and only hidden and shown; they draw what QueryScreens holds and hand the
// user's clicks to the handlers of the logic. Object names are the catalogue's.
//
// Focus: the query screen's GotFocus runs when its window becomes active, its LostFocus when that
// window stops being active; the sub sub theme screen's LostFocus when its window stops being
// active.

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include "definition/forms/frm_variables.h"
#include "definition/query_screens.h"

class QButtonGroup;
class QLabel;
class QPushButton;

namespace velk::frame::forms {
class RetrievGrid;
}

namespace velk::definition::forms {

class FrmSubtheme;
class FrmSubsubtheme;

// Owns both forms (parented to `main_window` when given) and draws the state for the logic; its
// end takes them off the main window, so no event reaches the logic after the window set's release.
class QueryScreensForms : public View {
 public:
  QueryScreensForms(QueryScreens& q, QWidget* main_window = nullptr);
  ~QueryScreensForms() override;
  QueryScreensForms(const QueryScreensForms&) = delete;
  QueryScreensForms& operator=(const QueryScreensForms&) = delete;

  FrmSubtheme* subtheme() const { return subtheme_; }
  FrmSubsubtheme* subsubtheme() const { return subsubtheme_; }
  FrmVariables* variables() const { return variables_; }

  void Redraw(Part part) override;
  void AttachYears() override;

 private:
  QueryScreens& q_;
  // Deleted with this object (at the window set's release), unless the window went first.
  QPointer<FrmSubtheme> subtheme_;
  QPointer<FrmSubsubtheme> subsubtheme_;
  QPointer<FrmVariables> variables_;
};

// The unit list: opening it runs DropDown first.
class UnitCombo : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  std::function<void()> on_drop_down;
  void showPopup() override;
};

class FrmSubtheme : public QWidget {
  Q_OBJECT
 public:
  FrmSubtheme(QueryScreens& q, QWidget* parent);
  void Draw(Part part);

  UnitCombo* CboUnitanal;
  QButtonGroup* opgTypeAnal;
  QLabel *lblunitanaly, *lblTypeAnal, *lbltheme, *lblsubtheme, *lblyear, *lblPanel;
  frame::forms::RetrievGrid *GrdTheme, *GrdSubtheme, *Grdyear;
  QPushButton* cmdSubmit;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Guarded(const char* routine, const std::function<void()>& fn);
  QueryScreens& q_;
  std::string theme_field_, subtheme_field_;
  YearGrid bound_years_ = YearGrid::kYears;
  bool years_bound_ = false;
};

class FrmSubsubtheme : public QWidget {
  Q_OBJECT
 public:
  FrmSubsubtheme(QueryScreens& q, QWidget* parent);
  void Draw(Part part);

  QPushButton* CmdPrevious;
  frame::forms::RetrievGrid* GrdSubsubtheme;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QueryScreens& q_;
  std::string field_;
};

}  // namespace velk::definition::forms

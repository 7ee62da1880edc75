/*
 * Draws the query definition's screens from the state in QueryScreens and turns what the user does
 * in them into calls on its routines. QueryScreensForms creates the screens, registers itself as
 * the view and passes each redraw on as a Part, so a screen can refresh just the piece that
 * changed. Grid checks and button clicks run through frame::RunReported under the routine's name.
 * Data flows one way in each direction: handlers hand the pick to a routine, and Draw copies the
 * resulting state back into the widgets. Grids are bound to their tables during Draw, not at
 * creation.
 */
#include "definition/forms/query_screens_forms.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "definition/forms/frm_variables.h"
#include "definition/table_helpers.h"
#include "definition/themes.h"
#include "definition/unit_type.h"
#include "definition/years.h"
#include "frame/error_trap.h"
#include "frame/forms/controls.h"
#include "frame/forms/placement.h"
#include "frame/forms/qt_text.h"
#include "frame/forms/retrievgrid.h"

namespace velk::definition::forms {
namespace {

using frame::forms::RetrievGrid;
using frame::forms::ToQt;
using frame::forms::ToQtCaption;

// The grid has no columns or rows until a Draw binds it to a table; only its check column is made
// editable here.
RetrievGrid* Grid(QWidget* parent, const char* name) {
  auto* g = new RetrievGrid(parent);
  g->setObjectName(name);
  g->SetCheckEditable(true);
  return g;
}

QLabel* Label(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// The hook runs before the list opens, so items it refills are the ones the user sees.
void UnitCombo::showPopup() {
  if (on_drop_down) on_drop_down();
  QComboBox::showPopup();
}

// ---------------------------------------------------------------------------------------------
FrmSubtheme::FrmSubtheme(QueryScreens& q, QWidget* parent) : QWidget(parent), q_(q) {
  // Only the structure is made here. Texts, units and grid rows arrive with the first Draw, which
  // the QueryScreensForms constructor starts once all the screens exist.
  setObjectName("FrmSubtheme");
  lblunitanaly = Label(this, "lblunitanaly");
  CboUnitanal = new UnitCombo(this);
  CboUnitanal->setObjectName("CboUnitanal");
  CboUnitanal->setEditable(false);
  lblTypeAnal = Label(this, "lblTypeAnal");
  auto* box = new QGroupBox(this);
  box->setObjectName("opgTypeAnal");
  auto* box_layout = new QVBoxLayout(box);
  opgTypeAnal = new QButtonGroup(box);
  for (int i = 1; i <= 3; ++i) {
    auto* option = new QRadioButton(box);
    option->setObjectName(QString("Option%1").arg(i));
    box_layout->addWidget(option);
    // The ids 1 to 3 are the values of s.type_value and the numbers in the caption paths, so Draw
    // can look a button up by either.
    opgTypeAnal->addButton(option, i);
  }
  lbltheme = Label(this, "lbltheme");
  lblsubtheme = Label(this, "lblsubtheme");
  lblyear = Label(this, "lblyear");
  lblPanel = Label(this, "lblPanel");
  // The year range may break onto a second line rather than widen the year list.
  lblyear->setWordWrap(true);
  GrdTheme = Grid(this, "GrdTheme");
  GrdSubtheme = Grid(this, "GrdSubtheme");
  Grdyear = Grid(this, "Grdyear");
  cmdSubmit = new QPushButton(this);
  cmdSubmit->setObjectName("cmdSubmit");
  // Stays off until the cmdviewresults command is switched on; the toggle registered at the end of
  // this constructor follows it.
  cmdSubmit->setEnabled(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblunitanaly, 0, 0);
  grid->addWidget(CboUnitanal, 1, 0);
  grid->addWidget(lblTypeAnal, 0, 1);
  grid->addWidget(box, 1, 1, 1, 2);
  grid->addWidget(lbltheme, 2, 0);
  grid->addWidget(lblsubtheme, 2, 1);
  grid->addWidget(lblyear, 2, 2);
  // Placed in the same cell as lblyear; Draw shows one or the other, depending on whether the grid
  // lists years or panels.
  grid->addWidget(lblPanel, 2, 2);
  grid->addWidget(GrdTheme, 3, 0);
  grid->addWidget(GrdSubtheme, 3, 1);
  grid->addWidget(Grdyear, 3, 2);
  grid->addWidget(cmdSubmit, 4, 2, Qt::AlignRight);
  // The themes and sub themes share the width; the year list takes what its widest row needs.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 0);
  grid->setRowStretch(3, 1);

  CboUnitanal->on_drop_down = [this] {
    Guarded("CboUnitanal.DropDown", [this] { CboUnitanal_DropDown(q_); });
  };
  // The routine counts units from 1 and the box from 0: the first item, index 0, is passed as 1.
  // Draw takes the 1 off again.
  connect(CboUnitanal, &QComboBox::activated, this, [this](int index) {
    Guarded("CboUnitanal.Click", [this, index] { CboUnitanal_Click(q_, index + 1); });
  });
  connect(opgTypeAnal, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == q_.s.type_value) return;  // the type in force picked again changes nothing
    Guarded("opgTypeAnal.InteractiveChange", [this, id] { opgTypeAnal_InteractiveChange(q_, id); });
  });
  // The row and its new mark are not passed on; the routine receives the whole query state
  // instead.
  GrdTheme->SetCheckClick([this](uint32_t, bool) {
    Guarded("GrdTheme.Click", [this] { GrdTheme_Click(q_); });
    return true;
  });
  GrdSubtheme->SetCheckClick([this](uint32_t, bool) {
    Guarded("GrdSubtheme.Click", [this] { GrdSubtheme_Click(q_); });
    return true;
  });
  Grdyear->SetCheckClick([this](uint32_t, bool) {
    // Unlike the theme grids, this one lets the routine decide the answer. If the routine throws
    // and RunReported handles the error, the answer stays true.
    bool accepted = true;
    Guarded("Grdyear.Click", [this, &accepted] { accepted = Grdyear_Click(q_); });
    return accepted;
  });
  connect(cmdSubmit, &QPushButton::clicked, this,
          [this] { Guarded("cmdSubmit.Click", [this] { cmdSubmit_Click(q_); }); });
  // Submit follows View Results; the registry outlives this form, so the toggle checks it is there.
  q_.p.commands.AddButton("cmdviewresults", [button = QPointer<QPushButton>(cmdSubmit)](bool on) {
    if (button) button->setEnabled(on);
  });
}

// Runs fn at once, unlike the Guarded of FrmWhere, which returns a callable to be run later.
void FrmSubtheme::Guarded(const char* routine, const std::function<void()>& fn) {
  frame::RunReported(q_.p, routine, fn);
}

// QueryScreensForms installs this filter on the window that holds the screen, because activation
// is reported to the window and not to a widget inside it. The base call lets the event go on to
// the window.
bool FrmSubtheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window()) {
    if (event->type() == QEvent::WindowActivate) {
      Guarded("FrmSubtheme.GotFocus", [this] { FrmSubtheme_GotFocus(q_); });
    } else if (event->type() == QEvent::WindowDeactivate) {
      FrmSubtheme_LostFocus(q_);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Draws one part, or everything for kAll. Parts that belong to other screens match no branch here
// and do nothing.
void FrmSubtheme::Draw(Part part) {
  const ScreenState& s = q_.s;
  frame::Program& p = q_.p;
  auto all = [&](Part x) { return part == Part::kAll || part == x; };
  if (all(Part::kTexts)) {
    // The screen sits inside the main window, so its caption goes to that window's title bar.
    window()->setWindowTitle(ToQt(Property(q_, "FrmSubtheme.Caption")));
    for (auto [label, path] : {std::pair{lblunitanaly, "lblunitanaly"},
                               {lblTypeAnal, "lblTypeAnal"},
                               {lbltheme, "lbltheme"},
                               {lblsubtheme, "lblsubtheme"},
                               {lblyear, "lblyear"},
                               {lblPanel, "lblPanel"}}) {
      label->setText(ToQtCaption(Property(q_, std::string("FrmSubtheme.") + path + ".Caption")));
    }
    for (int i = 1; i <= 3; ++i) {
      opgTypeAnal->button(i)->setText(ToQtCaption(
          Property(q_, "FrmSubtheme.opgTypeAnal.Option" + std::to_string(i) + ".Caption")));
    }
    cmdSubmit->setText(ToQtCaption(Property(q_, "FrmSubtheme.cmdSubmit.Caption")));
    Grdyear->setToolTip(ToQt(Property(q_, "FrmSubtheme.Grdyear.ToolTipText")));
    const std::string theme = FieldOf(Property(q_, "FrmSubtheme.GrdTheme.Column2.ControlSource"));
    // The field shown in column 2 is named by a property that a change of texts can alter. Binding
    // again only when the name differs keeps the grid as it is through other text redraws.
    if (theme != theme_field_) {
      theme_field_ = theme;
      GrdTheme->Bind(p, "tbltheme", {{"lchosen", RetrievGrid::kCheck}, {theme}});
    }
    const std::string sub = FieldOf(Property(q_, "FrmSubtheme.GrdSubtheme.Column2.ControlSource"));
    if (sub != subtheme_field_) {
      subtheme_field_ = sub;
      GrdSubtheme->Bind(p, "tblsthem", {{"lchosen", RetrievGrid::kCheck}, {sub}});
    }
  }
  // The unit names are texts as well, so a redraw of texts refills the box too.
  if (all(Part::kUnits) || all(Part::kTexts)) {
    QSignalBlocker block(CboUnitanal);
    CboUnitanal->clear();
    for (const std::string& unit : UnitItems(q_)) CboUnitanal->addItem(ToQt(unit));
    // unit_item counts from 1, so 3 selects index 2, and 0 gives -1, which shows no unit at all.
    CboUnitanal->setCurrentIndex(s.unit_item - 1);
  }
  if (all(Part::kType)) {
    QSignalBlocker block(opgTypeAnal);
    // A type_value without a button, such as 0, gives null and leaves the buttons as they are.
    if (auto* b = opgTypeAnal->button(s.type_value)) b->setChecked(true);
  }
  if (all(Part::kThemes)) GrdTheme->Refresh();
  if (all(Part::kSubthemes)) {
    GrdSubtheme->setVisible(s.subtheme_grid_visible);
    GrdSubtheme->Refresh();
  }
  if (all(Part::kYears)) {
    const bool panels = s.year_grid == YearGrid::kPanels;
    lblyear->setVisible(!panels);
    lblPanel->setVisible(panels);
    // The grid is bound again only when it changes between years and panels. years_bound_ forces
    // the first binding, as bound_years_ may already equal the wanted kind before anything is
    // bound.
    if (!years_bound_ || bound_years_ != s.year_grid) {
      years_bound_ = true;
      bound_years_ = s.year_grid;
      if (panels) {
        Grdyear->Bind(p, "tblPanel", {{"lchosen", RetrievGrid::kCheck}, {"cPanel"}});
      } else {
        Grdyear->Bind(p, "tblyear", {{"lchosen", RetrievGrid::kCheck}, {"cyear"}});
      }
    }
    Grdyear->Refresh();
    // Must follow Refresh, since the width is measured from the rows now in the grid. The column
    // has no stretch, so the two theme grids get what is left.
    Grdyear->setFixedWidth(Grdyear->ContentWidth());
  }
}

// ---------------------------------------------------------------------------------------------
FrmSubsubtheme::FrmSubsubtheme(QueryScreens& q, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), q_(q) {
  setObjectName("FrmSubsubtheme");
  CmdPrevious = new frame::forms::RetrievBack("CmdPrevious", this);
  GrdSubsubtheme = Grid(this, "GrdSubsubtheme");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GrdSubsubtheme, 1);
  layout->addWidget(CmdPrevious, 0, Qt::AlignLeft);
  resize(420, 260);
  // The connections below copy this small wrapper, so it stays valid after the constructor
  // returns.
  auto guarded = [this](const char* routine, const std::function<void()>& fn) {
    frame::RunReported(q_.p, routine, fn);
  };
  GrdSubsubtheme->SetCheckClick([this, guarded](uint32_t, bool) {
    guarded("GrdSubsubtheme.Click", [this] { GrdSubsubtheme_Click(q_); });
    return true;
  });
  connect(CmdPrevious, &QPushButton::clicked, this,
          [this, guarded] { guarded("CmdPrevious.Click", [this] { CmdPrevious_Click(q_); }); });
}

// Losing the activation is reported to the query state first; the base class then handles the
// event as usual.
bool FrmSubsubtheme::event(QEvent* e) {
  if (e->type() == QEvent::WindowDeactivate) FrmSubsubtheme_LostFocus(q_);
  return QWidget::event(e);
}

// The screen has no Close: only Previous and the grid leave it; a close button a window manager
// shows anyway does what Previous does.
void FrmSubsubtheme::closeEvent(QCloseEvent* e) {
  // Refusing the event keeps the window open. It is hidden only by Draw, once the state says the
  // screen is no longer visible.
  e->ignore();
  // While the forms are disabled or the screen is already on its way out, the close request does
  // nothing.
  if (q_.s.subsubtheme_visible && isEnabled()) CmdPrevious->click();
}

void FrmSubsubtheme::Draw(Part part) {
  auto all = [&](Part x) { return part == Part::kAll || part == x; };
  if (all(Part::kTexts)) {
    setWindowTitle(ToQt(Property(q_, "FrmSubsubtheme.Caption")));
    CmdPrevious->setText(ToQtCaption(Property(q_, "FrmSubsubtheme.CmdPrevious.Caption")));
    const std::string field =
        FieldOf(Property(q_, "FrmSubsubtheme.GrdSubsubtheme.Column2.ControlSource"));
    if (field != field_) {
      field_ = field;
      GrdSubsubtheme->Bind(q_.p, "tblssthm", {{"lchosen", RetrievGrid::kCheck}, {field}});
    }
  }
  if (all(Part::kSubsubthemes)) GrdSubsubtheme->Refresh();
  if (all(Part::kScreens)) {
    // Acts only when the state and the window disagree, so repeated redraws do not centre the
    // window again or take the focus.
    if (q_.s.subsubtheme_visible && !isVisible()) {
      // Table changes made while the window was hidden may not be in the grid yet, so it is
      // refreshed and the window placed before it appears.
      GrdSubsubtheme->Refresh();
      frame::forms::CentreOnOwner(this);
      show();
      raise();
      activateWindow();
    } else if (!q_.s.subsubtheme_visible && isVisible()) {
      hide();
    }
  }
}

// ---------------------------------------------------------------------------------------------
QueryScreensForms::QueryScreensForms(QueryScreens& q, QWidget* main_window)
    : q_(q),
      subtheme_(new FrmSubtheme(q, main_window)),
      subsubtheme_(new FrmSubsubtheme(q, main_window != nullptr ? main_window : subtheme_)),
      variables_(new FrmVariables(q, main_window != nullptr ? main_window : subtheme_)) {
  // With a main window, window() is that window; without one it is the screen itself, which then
  // also owns the other two screens. That is why the sub theme screen is created first.
  subtheme_->window()->installEventFilter(subtheme_);
  q_.view = this;
  Redraw(Part::kAll);
}

// The view is cleared first, so the query state cannot reach screens that are being deleted. The
// sub theme screen goes last because it may own the others. The pointers turn null if the main
// window has already deleted a screen, and deleting null does nothing.
QueryScreensForms::~QueryScreensForms() {
  q_.view = nullptr;
  delete variables_.data();
  delete subsubtheme_.data();
  if (subtheme_) {
    // The filter sits on a window that can outlive the screen, so it is taken off while window()
    // can still be asked.
    subtheme_->window()->removeEventFilter(subtheme_);
    delete subtheme_.data();
  }
}

// Needs all three screens alive: the pointers are used without a check.
void QueryScreensForms::Redraw(Part part) {
  subtheme_->Draw(part);
  subsubtheme_->Draw(part);
  variables_->Draw(part);
}

// Only the sub theme screen has the year grid. Drawing that part also binds the grid to the other
// table if the state has changed between years and panels.
void QueryScreensForms::AttachYears() { subtheme_->Draw(Part::kYears); }

}  // namespace velk::definition::forms

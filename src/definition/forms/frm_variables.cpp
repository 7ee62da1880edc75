/*
 * Lists the variables with the details of the current one, and hands the user's actions to
 * routines that work on the shared QueryScreens. Draw brings the window in line with that state,
 * one part at a time or all together. The constructor binds no table to the grid, so the list
 * needs a Draw that includes Part::kTexts before it has rows to show. DrawDetails serves both Draw
 * and a move to another row.
 */
#include "definition/forms/frm_variables.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "definition/find.h"
#include "definition/table_helpers.h"
#include "definition/variables.h"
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

// Disabled rather than read-only, so the box takes neither focus nor typing; DrawDetails fills it.
QLineEdit* Box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setEnabled(false);
  return e;
}

}  // namespace

FrmVariables::FrmVariables(QueryScreens& q, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), q_(q) {
  setObjectName("FrmVariables");
  grdvariables = new RetrievGrid(this);
  grdvariables->setObjectName("grdvariables");
  grdvariables->SetCheckEditable(true);
  grdvariables->SetBothScrollBars(true);
  grdvariables->setToolTip(QString());
  edtdesc = new QPlainTextEdit(this);
  edtdesc->setObjectName("edtdesc");
  edtdesc->setReadOnly(true);
  txttype = Box(this, "txttype");
  txtlength = Box(this, "txtlength");
  txtformat = Box(this, "txtformat");
  grdcodes = new QListWidget(this);
  grdcodes->setObjectName("grdcodes");
  grdcodes->setSelectionMode(QAbstractItemView::NoSelection);
  grdcodes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CmdPrevious = new frame::forms::RetrievBack("CmdPrevious", this);
  cmdOK = new frame::forms::CmdStand("cmdOK", "OK", this);
  cmdCancel = new frame::forms::CmdStand("cmdCancel", "Cancel", this);
  // Both stay hidden until Draw finds variables_ok_cancel set, and are then shown as a pair.
  cmdOK->hide();
  cmdCancel->hide();

  auto* grid = new QGridLayout(this);
  grid->addWidget(grdvariables, 0, 0, 6, 1);
  grid->addWidget(edtdesc, 0, 1, 1, 3);
  grid->addWidget(txttype, 1, 1);
  grid->addWidget(txtlength, 1, 2);
  grid->addWidget(txtformat, 1, 3);
  grid->addWidget(grdcodes, 2, 1, 4, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CmdPrevious);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  grid->addLayout(buttons, 6, 0, 1, 4);
  // Spare width is shared 3:1:1:1, so the list gets half of it and the three detail columns the
  // other half.
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(3, 1);
  resize(760, 420);

  // FindHighlight supplies the text to show for a record and field, which is how a match stands
  // out in the list: a search for "inc" shows atINC34.
  grdvariables->SetShownText(
      [this](uint32_t recno, const std::string& field) { return FindHighlight(q_, recno, field); });
  // The record number and the new check value are not used: grdvariables_Click gets only q_ and
  // works from the shared state. Guarded returns normally after reporting an error, so the grid is
  // given true in that case too.
  grdvariables->SetCheckClick([this](uint32_t, bool) {
    Guarded("grdvariables.Column1.Check1.Click", [this] { grdvariables_Click(q_); });
    return true;  // the rules have written the outcome; the grid reads it again
  });
  connect(grdvariables, &RetrievGrid::currentRecordChanged, this, [this] { DrawDetails(); });
  connect(CmdPrevious, &QPushButton::clicked, this,
          [this] { Guarded("CmdPrevious.Click", [this] { FrmVariables_CmdPrevious_Click(q_); }); });
  connect(cmdOK, &QPushButton::clicked, this,
          [this] { Guarded("cmdOK.Click", [this] { FrmVariables_cmdOK_Click(q_); }); });
  connect(cmdCancel, &QPushButton::clicked, this,
          [this] { Guarded("cmdCancel.Click", [this] { FrmVariables_cmdCancel_Click(q_); }); });
}

void FrmVariables::Guarded(const char* routine, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    frame::ReportUntrapped(q_.p, e, routine);
  }
}

bool FrmVariables::event(QEvent* e) {
  // Hiding the window can deactivate it as well; the isVisible test keeps LostFocus for a window
  // that is still on screen.
  if (e->type() == QEvent::WindowDeactivate && isVisible()) {
    Guarded("FrmVariables.LostFocus", [this] { FrmVariables_LostFocus(q_); });
  }
  return QWidget::event(e);
}

// The screen has no Close of its own; a close button a window manager shows anyway does what the
// listing's way back does: Cancel in the selected listing, Previous in the default one, the Find
// box's Cancel in the search listing.
void FrmVariables::closeEvent(QCloseEvent* e) {
  e->ignore();
  // A close is dropped without effect while the state has the screen hidden or the window is
  // disabled.
  if (!q_.s.variables_visible || !isEnabled()) return;
  // The order matters if both flags are set: Cancel then wins over Previous. click() runs the same
  // guarded handler as a press by the user.
  if (q_.s.variables_ok_cancel) {
    cmdCancel->click();
  } else if (q_.s.variables_previous) {
    CmdPrevious->click();
  } else if (q_.p.services.hidefrmfind) {
    Guarded("cmdCancel.Click", [this] { q_.p.services.hidefrmfind(); });
  }
}

void FrmVariables::DrawDetails() {
  const VariableDetails d = CurrentVariable(q_);
  edtdesc->setPlainText(ToQt(d.description));
  txttype->setText(ToQt(d.type));
  txtlength->setText(ToQt(d.length));
  txtformat->setText(ToQt(d.format));
  // Emptied first, or the codes of the row left behind would stay above the new ones.
  grdcodes->clear();
  for (const std::string& c : d.codes) grdcodes->addItem(ToQt(c));
  // The Find box's match turns the box of a matched type, length or format white.
  const FindState& f = q_.s.find;
  for (auto [box, white] : {std::pair{txttype, f.type_white},
                            {txtlength, f.length_white},
                            {txtformat, f.format_white}}) {
    // The text colour is set along with the background because a disabled box would otherwise take
    // the palette's disabled colour, which can be too pale on the grey. Each box has its own flag:
    // a search for "num" that matches a type turns txttype white and leaves txtlength grey.
    box->setStyleSheet(white ? "QLineEdit { background-color: rgb(255, 255, 255); color: black; }"
                             : "QLineEdit { background-color: rgb(192, 192, 192); color: black; }");
  }
}

void FrmVariables::Draw(Part part) {
  // True when the given part is asked for, by itself or through kAll. With kAll the three blocks
  // run in order, so the grid is bound before it is refreshed, and filled before the window is
  // shown.
  auto all = [&](Part x) { return part == Part::kAll || part == x; };
  if (all(Part::kTexts)) {
    setWindowTitle(ToQt(Property(q_, "FrmVariables.Caption")));
    CmdPrevious->setText(ToQtCaption(Property(q_, "FrmVariables.CmdPrevious.Caption")));
    cmdOK->setText(ToQtCaption(Property(q_, "FrmVariables.cmdOK.Caption")));
    cmdCancel->setText(ToQtCaption(Property(q_, "FrmVariables.cmdCancel.Caption")));
    const std::string field =
        FieldOf(Property(q_, "FrmVariables.grdvariables.Column3.ControlSource"));
    // The grid is bound again only when the field behind the third column changes.
    // long_name_field_ starts empty, so the first field name found always binds.
    if (field != long_name_field_) {
      long_name_field_ = field;
      grdvariables->Bind(q_.p, "tblvarbi", {{"lchosen", RetrievGrid::kCheck}, {"v_name"}, {field}});
    }
    DrawDetails();
  }
  if (all(Part::kVariables)) {
    CmdPrevious->setVisible(q_.s.variables_previous);
    cmdOK->setVisible(q_.s.variables_ok_cancel);
    cmdCancel->setVisible(q_.s.variables_ok_cancel);
    grdvariables->Refresh();
    grdvariables->SyncToPointer();
    // Comes after the refresh and the sync, so the details match the row the grid now stands on.
    // With kAll this is their second drawing, the first having come before the rows were
    // refreshed.
    DrawDetails();
  }
  if (all(Part::kScreens)) {
    // Acts only when the state and the window differ, so a redraw of an open screen neither raises
    // it nor takes the focus.
    if (q_.s.variables_visible && !isVisible()) {
      if (!placed_) {
        // The first time beside the unit and theme lists, below the menu and the toolbar; after
        // that where the user left it.
        placed_ = true;
        // Done before show(), so the window first appears where it belongs.
        frame::forms::PlaceBelowBars(this);
      }
      show();
      raise();
      activateWindow();
    } else if (!q_.s.variables_visible && isVisible()) {
      hide();
    }
  }
}

}  // namespace velk::definition::forms

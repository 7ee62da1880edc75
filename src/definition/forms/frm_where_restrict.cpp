// The restriction page of frmwhere: a field, an operator and a value (a code from a list or a
// typed value), the year, the restriction list with its connectives and brackets, and the page's
// closing buttons.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <utility>

#include "definition/forms/frm_where.h"
#include "definition/forms/frm_where_pages.h"
#include "frame/error_trap.h"

namespace velk::definition::forms {

using where::Bound;
using where::Button;
using where::Caption;
using where::Fill;
using where::FromQt;
using where::kRestrict;
using where::ToQt;

// As on the order page, the result has no parent and the caller must give it one. Texts, list
// contents and visibility wait for RedrawRestrictPage.
QWidget* FrmWhere::BuildRestrictPage() {
  auto* restrict_page = new QWidget;
  restrict_page->setObjectName("Pgerestrict");
  auto* rg = new QGridLayout(restrict_page);
  RestrictInstr = new QPlainTextEdit(restrict_page);
  RestrictInstr->setReadOnly(true);
  RestrictInstr->setMaximumHeight(70);
  LblField = new QLabel(restrict_page);
  CboFields = new QComboBox(restrict_page);
  CboFields->setObjectName("CboFields");
  CboFields->installEventFilter(this);
  Edtlname = new QLineEdit(restrict_page);
  Edtlname->setObjectName("Edtlname");
  Edtlname->setReadOnly(true);
  LblOperator = new QLabel(restrict_page);
  CboOperator = new QComboBox(restrict_page);
  CboOperator->setObjectName("CboOperator");
  LblValue = new QLabel(restrict_page);
  CboValue = new QComboBox(restrict_page);
  CboValue->setObjectName("CboValue");
  Txtvalue = new QLineEdit(restrict_page);
  Txtvalue->setObjectName("Txtvalue");
  Txtvalue->installEventFilter(this);
  Lblyear = new QLabel(restrict_page);
  cboYears = new QComboBox(restrict_page);
  GrdRestriction = new QListWidget(restrict_page);
  GrdRestriction->setObjectName("GrdRestriction");
  // Each row is a connective, a space and a condition; with characters of equal width, conditions
  // after connectives of equal length line up.
  GrdRestriction->setFont(QFont("Monospace"));
  CmdAndOr = Button(restrict_page, "CmdAndOr");
  CmdLBracket = Button(restrict_page, "CmdLBracket");
  CmdRBracket = Button(restrict_page, "CmdRBracket");
  CmdRemove = Button(restrict_page, "CmdRemove");
  CmdAdd = Button(restrict_page, "CmdAdd");
  CmdCancel = Button(restrict_page, "CmdCancel");
  CmdSaveRestriction = Button(restrict_page, "CmdSaveRestriction");
  rg->addWidget(RestrictInstr, 0, 0, 1, 4);
  rg->addWidget(LblField, 1, 0);
  rg->addWidget(LblOperator, 1, 1);
  rg->addWidget(LblValue, 1, 2);
  rg->addWidget(Lblyear, 1, 3);
  rg->addWidget(CboFields, 2, 0);
  rg->addWidget(CboOperator, 2, 1);
  rg->addWidget(CboValue, 2, 2);
  // Shares its cell with CboValue. RedrawRestrictPage shows exactly one of the two, depending on
  // whether the field takes a code or a typed value.
  rg->addWidget(Txtvalue, 2, 2);
  rg->addWidget(cboYears, 2, 3);
  rg->addWidget(Edtlname, 3, 0, 1, 4);
  rg->addWidget(GrdRestriction, 4, 0, 1, 4);
  auto* small = new QHBoxLayout;
  // The order in the braces is the order of the buttons from left to right.
  for (QPushButton* b : {CmdAndOr, CmdLBracket, CmdRBracket, CmdRemove, CmdAdd})
    small->addWidget(b);
  rg->addLayout(small, 5, 0, 1, 4);
  auto* rbuttons = new QHBoxLayout;
  rbuttons->addStretch();
  rbuttons->addWidget(CmdCancel);
  rbuttons->addWidget(CmdSaveRestriction);
  rg->addLayout(rbuttons, 6, 0, 1, 4);
  return restrict_page;
}

// The button routines receive only the wizard, so whatever the user picks or types must already be
// in w_.r when a button is clicked. The handlers of the boxes see to that.
void FrmWhere::ConnectRestrictPage() {
  const auto run = [this](const char* routine, std::function<void()> fn) {
    return Guarded(routine, std::move(fn));
  };
  connect(CboFields, &QComboBox::activated, this, [this, run](int index) {
    // The box is filled from w_.r.fields in the same order, so the index finds the field's name,
    // which is what the routine takes. An index out of range makes at() throw inside the guarded
    // call rather than read past the end.
    run("CboFields.Click",
        [this, index] { CboFields_Click(w_, w_.r.fields.at(static_cast<size_t>(index))); })();
  });
  // This box and the two below only record the position picked; no routine runs and nothing is
  // redrawn.
  connect(CboOperator, &QComboBox::activated, this, [this](int i) { w_.r.operator_item = i; });
  connect(CboValue, &QComboBox::activated, this, [this](int i) { w_.r.code_item = i; });
  connect(cboYears, &QComboBox::activated, this, [this](int i) { w_.r.years.item = i; });
  // Add checks the value again, so typing makes it available at once: a click on Add need not
  // wait for the box to lose the focus.
  connect(Txtvalue, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Text that FromQt cannot convert is stored as "?", and the next redraw then puts that "?"
    // into the box, since the box must match the state.
    w_.r.value = FromQt(text).value_or("?");
    // Blanks alone do not count as a value: "50" enables Add, two spaces do not. The stored value
    // keeps its blanks.
    w_.r.add = !text.trimmed().isEmpty();
    // The button is set directly, without a redraw of the page for each key typed. The flag in the
    // state is set as well, so that a later redraw agrees.
    CmdAdd->setEnabled(w_.r.add);
  });
  connect(GrdRestriction, &QListWidget::currentRowChanged, this, [this, run](int row) {
    run("GrdRestriction.AfterRowColChange", [this, row] {
      // The list has one row for each live restriction in this same order, so the row leads to the
      // record number the routine needs. The range check drops -1, sent when no row is current,
      // and a row the table no longer has.
      const auto rows = LiveRestrictions(w_.p);
      if (row >= 0 && row < static_cast<int>(rows.size())) {
        GrdRestriction_AfterRowColChange(w_, rows[static_cast<size_t>(row)].recno);
      }
    })();
  });
  connect(CmdAdd, &QPushButton::clicked, this, run("CmdAdd.Click", [this] { CmdAdd_Click(w_); }));
  connect(CmdRemove, &QPushButton::clicked, this,
          run("CmdRemove.Click", [this] { CmdRemove_Click(w_); }));
  connect(CmdAndOr, &QPushButton::clicked, this,
          run("CmdAndOr.Click", [this] { CmdAndOr_Click(w_); }));
  connect(CmdLBracket, &QPushButton::clicked, this,
          run("CmdLBracket.Click", [this] { CmdLBracket_Click(w_); }));
  connect(CmdRBracket, &QPushButton::clicked, this,
          run("CmdRBracket.Click", [this] { CmdRBracket_Click(w_); }));
  connect(CmdCancel, &QPushButton::clicked, this,
          run("CmdCancel.Click", [this] { CmdCancel_Click(w_); }));
  connect(CmdSaveRestriction, &QPushButton::clicked, this,
          run("CmdSaveRestriction.Click", [this] { CmdSaveRestriction_Click(w_); }));
}

// Brings every control in line with w_.r and the restriction table. It may run while the user is
// typing or has a list open, so Fill and the check on Txtvalue leave unchanged contents alone.
void FrmWhere::RedrawRestrictPage() {
  const std::string r = kRestrict;
  RestrictInstr->setPlainText(Bound(w_, WizardProperty(w_, r + "RestrictInstr.ControlSource")));
  LblField->setText(Caption(w_, r + "LblField"));
  LblOperator->setText(Caption(w_, r + "LblOperator"));
  LblValue->setText(Caption(w_, r + "LblValue"));
  Lblyear->setText(Caption(w_, r + "Lblyear"));
  // The first pair is spelled out because the compiler takes the list's element type from it; the
  // plain braces after it convert to that type.
  for (auto [b, name] : {std::pair{CmdAndOr, "CmdAndOr"},
                         {CmdLBracket, "CmdLBracket"},
                         {CmdRBracket, "CmdRBracket"},
                         {CmdRemove, "CmdRemove"},
                         {CmdAdd, "CmdAdd"},
                         {CmdCancel, "CmdCancel"},
                         {CmdSaveRestriction, "CmdSaveRestriction"}}) {
    b->setText(Caption(w_, r + name));
  }
  const RestrictState& s = w_.r;
  const auto field = std::find(s.fields.begin(), s.fields.end(), s.field);
  // A field that is not in the list gives the position past the end, for example 2 for two fields,
  // and Fill then leaves the box's current item alone.
  Fill(CboFields, s.fields, static_cast<int>(field - s.fields.begin()));
  Fill(CboOperator, s.operators, s.operator_item);
  Fill(CboValue, s.codes, s.code_item);
  Fill(cboYears, s.years.years, s.years.item);
  CboValue->setVisible(!s.value_box);
  Txtvalue->setVisible(s.value_box);
  // setText would move the cursor to the end and drop the selection, so equal text is not written
  // again.
  if (Txtvalue->text() != ToQt(s.value)) Txtvalue->setText(ToQt(s.value));
  Edtlname->setText(ToQt(s.long_name));
  Edtlname->setVisible(s.long_name_shown);
  Lblyear->setVisible(s.years.shown);
  cboYears->setVisible(s.years.shown);
  cboYears->setEnabled(s.years.enabled);
  Lblyear->setEnabled(s.years.label_enabled);
  GrdRestriction->clear();
  int current = -1;
  const auto rows = LiveRestrictions(w_.p);
  for (size_t i = 0; i < rows.size(); ++i) {
    GrdRestriction->addItem(ToQt(rows[i].candor + " " + rows[i].cwhereline));
    // The current row is found by record number, not by position, so it stays on the same
    // restriction when rows before it come or go.
    if (rows[i].recno == s.current) current = static_cast<int>(i);
  }
  // Stays -1 when no live row has the current record number, which leaves the list without a
  // current row.
  GrdRestriction->setCurrentRow(current);
  // The state decides which actions are open; nothing is worked out here from the contents of the
  // widgets.
  CmdAdd->setEnabled(s.add);
  CmdRemove->setEnabled(s.remove);
  CmdAndOr->setEnabled(s.andor);
  CmdLBracket->setEnabled(s.lbracket);
  CmdRBracket->setEnabled(s.rbracket);
  CmdSaveRestriction->setEnabled(s.save);
}

}  // namespace velk::definition::forms

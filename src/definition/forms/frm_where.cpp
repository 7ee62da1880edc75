#include "definition/forms/frm_where.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/error_trap.h"
#include "frame/forms/controls.h"
#include "frame/forms/qt_text.h"
#include "frame/rows.h"

namespace velk::definition::forms {
namespace {

using frame::forms::FromQt;
using frame::forms::ToQt;
using frame::forms::ToQtCaption;

constexpr const char* kRestrict = "FrmWhere.PageFrame1.PgeRestrict.";
constexpr const char* kOrder = "FrmWhere.PageFrame1.PgeOrdby.";

QString Caption(const Wizard& w, const std::string& path) {
  return ToQtCaption(WizardProperty(w, path + ".Caption"));
}

// The instruction text a binding names ("tblsctxt.restricttxt_e").
QString Bound(Wizard& w, const std::string& binding) {
  const size_t dot = binding.find('.');
  if (dot == std::string::npos) return {};
  engine::WorkArea* a = w.p.session.Find(binding.substr(0, dot));
  if (a == nullptr) return {};
  const uint32_t was = a->Eof() ? 0 : a->Recno();
  a->GoTop();
  QString text = a->Eof() ? QString() : ToQt(frame::TextOf(*a, binding.substr(dot + 1)));
  if (was != 0) a->Go(was);
  return text;
}

// A box already holding `items` keeps them (its open list and the row the user is picking in it
// with them); only its current item follows.
void Fill(QComboBox* box, const std::vector<std::string>& items, int item) {
  bool same = box->count() == static_cast<int>(items.size());
  for (int i = 0; same && i < box->count(); ++i) {
    same = box->itemText(i) == ToQt(items[static_cast<size_t>(i)]);
  }
  if (!same) {
    box->clear();
    for (const std::string& s : items) box->addItem(ToQt(s));
  }
  if (item >= 0 && item < box->count() && box->currentIndex() != item) box->setCurrentIndex(item);
}

QPushButton* Button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

FrmWhere::FrmWhere(Wizard& w, QWidget* parent) : QDialog(parent), w_(w) {
  setObjectName("frmwhere");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  Pageframe1 = new QTabWidget(this);
  Pageframe1->setObjectName("Pageframe1");
  layout->addWidget(Pageframe1);

  // Page 1: the sort order.
  auto* order = new QWidget;
  order->setObjectName("PgeOrdby");
  // A click on the page itself (not on one of its controls).
  order_page_ = order;
  order->installEventFilter(this);
  auto* og = new QGridLayout(order);
  OrderInstr = new QPlainTextEdit(order);
  OrderInstr->setReadOnly(true);
  OrderInstr->setMaximumHeight(70);
  LblSelected = new QLabel(order);
  Grdqueryflds = new QListWidget(order);
  Grdqueryflds->setObjectName("Grdqueryflds");
  // A grid of two columns without headers, lines or marks; its cells take no typing.
  Grdordbyflds = new QTableWidget(0, 2, order);
  Grdordbyflds->setObjectName("Grdordbyflds");
  Grdordbyflds->horizontalHeader()->hide();
  Grdordbyflds->verticalHeader()->hide();
  Grdordbyflds->setShowGrid(false);
  Grdordbyflds->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grdordbyflds->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grdordbyflds->setSelectionMode(QAbstractItemView::SingleSelection);
  Grdordbyflds->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grdordbyflds->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  Grdordbyflds->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  Grdordbyflds->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows as close as the list's beside it.
  Grdordbyflds->verticalHeader()->setMinimumSectionSize(1);
  Grdordbyflds->verticalHeader()->setDefaultSectionSize(Grdordbyflds->fontMetrics().height() + 4);
  Grdordbyflds->setColumnWidth(0, Grdordbyflds->fontMetrics().horizontalAdvance("D") + 16);
  OrdCmdAdd = Button(order, "CmdAdd");
  OrdCmdRemove = Button(order, "CmdRemove");
  edtlname = new QLineEdit(order);
  edtlname->setReadOnly(true);
  OrdLblyear = new QLabel(order);
  OrdcboYears = new QComboBox(order);
  Cmdcancel = Button(order, "Cmdcancel");
  CmdSaveOrder = Button(order, "CmdSaveOrder");
  og->addWidget(OrderInstr, 0, 0, 1, 3);
  og->addWidget(LblSelected, 1, 0);
  og->addWidget(Grdqueryflds, 2, 0, 3, 1);
  og->addWidget(OrdCmdAdd, 2, 1);
  og->addWidget(OrdCmdRemove, 3, 1);
  og->addWidget(Grdordbyflds, 2, 2, 3, 1);
  og->addWidget(edtlname, 5, 0, 1, 3);
  og->addWidget(OrdLblyear, 6, 0);
  og->addWidget(OrdcboYears, 6, 1);
  auto* obuttons = new QHBoxLayout;
  obuttons->addStretch();
  obuttons->addWidget(Cmdcancel);
  obuttons->addWidget(CmdSaveOrder);
  og->addLayout(obuttons, 7, 0, 1, 3);
  Pageframe1->addTab(order, {});

  // Page 2: the restrictions.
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
  rg->addWidget(Txtvalue, 2, 2);
  rg->addWidget(cboYears, 2, 3);
  rg->addWidget(Edtlname, 3, 0, 1, 4);
  rg->addWidget(GrdRestriction, 4, 0, 1, 4);
  auto* small = new QHBoxLayout;
  for (QPushButton* b : {CmdAndOr, CmdLBracket, CmdRBracket, CmdRemove, CmdAdd})
    small->addWidget(b);
  rg->addLayout(small, 5, 0, 1, 4);
  auto* rbuttons = new QHBoxLayout;
  rbuttons->addStretch();
  rbuttons->addWidget(CmdCancel);
  rbuttons->addWidget(CmdSaveRestriction);
  rg->addLayout(rbuttons, 6, 0, 1, 4);
  Pageframe1->addTab(restrict_page, {});
  resize(620, 440);

  const auto run = [this](const char* routine, std::function<void()> fn) {
    return [this, routine, fn] {
      if (!drawing_) frame::RunReported(w_.p, routine, fn);
    };
  };
  connect(Pageframe1, &QTabWidget::currentChanged, this, [this, run](int index) {
    run("Pageframe1.Activate",
        [this, index] { index == 0 ? PgeOrdby_Activate(w_) : Pgerestrict_Activate(w_); })();
  });
  connect(CboFields, &QComboBox::activated, this, [this, run](int index) {
    run("CboFields.Click",
        [this, index] { CboFields_Click(w_, w_.r.fields.at(static_cast<size_t>(index))); })();
  });
  connect(CboOperator, &QComboBox::activated, this, [this](int i) { w_.r.operator_item = i; });
  connect(CboValue, &QComboBox::activated, this, [this](int i) { w_.r.code_item = i; });
  connect(cboYears, &QComboBox::activated, this, [this](int i) { w_.r.years.item = i; });
  connect(OrdcboYears, &QComboBox::activated, this, [this](int i) { w_.o.years.item = i; });
  // Add checks the value again, so typing makes it available at once: a click on Add need not
  // wait for the box to lose the focus.
  connect(Txtvalue, &QLineEdit::textEdited, this, [this](const QString& text) {
    w_.r.value = FromQt(text).value_or("?");
    w_.r.add = !text.trimmed().isEmpty();
    CmdAdd->setEnabled(w_.r.add);
  });
  connect(GrdRestriction, &QListWidget::currentRowChanged, this, [this, run](int row) {
    run("GrdRestriction.AfterRowColChange", [this, row] {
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
  connect(Grdqueryflds, &QListWidget::currentRowChanged, this, [this, run](int row) {
    run("grdqueryflds.AfterRowColChange",
        [this, row] { grdqueryflds_AfterRowColChange(w_, row); })();
  });
  connect(Grdordbyflds, &QTableWidget::currentCellChanged, this, [this, run](int row, int) {
    if (row < 0) return;
    run("grdordbyflds.AfterRowColChange",
        [this, row] { grdordbyflds_AfterRowColChange(w_, row); })();
  });
  connect(Grdordbyflds, &QTableWidget::cellClicked, this, [this, run](int row, int column) {
    if (column != 0) return;
    run("grdordbyflds.Column1.Text1.Click", [this, row] { grdordbyflds_Column1_Click(w_, row); })();
  });
  connect(OrdCmdAdd, &QPushButton::clicked, this,
          run("PgeOrdby.CmdAdd.Click", [this] { PgeOrdby_CmdAdd_Click(w_); }));
  connect(OrdCmdRemove, &QPushButton::clicked, this,
          run("PgeOrdby.CmdRemove.Click", [this] { PgeOrdby_CmdRemove_Click(w_); }));
  connect(Cmdcancel, &QPushButton::clicked, this,
          run("PgeOrdby.Cmdcancel.Click", [this] { PgeOrdby_Cmdcancel_Click(w_); }));
  connect(CmdSaveOrder, &QPushButton::clicked, this,
          run("PgeOrdby.CmdSaveOrder.Click", [this] { PgeOrdby_CmdSaveOrder_Click(w_); }));
  w_.view = this;
  Redraw();
}

FrmWhere::~FrmWhere() {
  if (w_.view == this) w_.view = nullptr;
}

bool FrmWhere::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) {
    const bool in = event->type() == QEvent::FocusIn;
    // The value box is judged only while it is the one in use: a pick of a coded field hides it.
    if (watched == Txtvalue && !in && w_.r.value_box) {
      frame::RunReported(w_.p, "Txtvalue.LostFocus", [this] { Txtvalue_LostFocus(w_); });
    } else if (watched == CboFields &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      // The box's own open list takes the focus for a while: the box has not lost it.
      in ? CboFields_GotFocus(w_) : CboFields_LostFocus(w_);
    }
  } else if (event->type() == QEvent::MouseButtonPress && watched == order_page_) {
    frame::RunReported(w_.p, "PgeOrdby.Click", [this] { PgeOrdby_Click(w_); });
  }
  return QDialog::eventFilter(watched, event);
}

void FrmWhere::Redraw() {
  drawing_ = true;
  const std::string r = kRestrict, o = kOrder;
  setWindowTitle(Caption(w_, "FrmWhere"));
  Pageframe1->setTabText(0, Caption(w_, "FrmWhere.PageFrame1.PgeOrdby"));
  Pageframe1->setTabText(1, Caption(w_, "FrmWhere.PageFrame1.PgeRestrict"));
  Pageframe1->setCurrentIndex(w_.page == kPageOrder ? 0 : 1);

  RestrictInstr->setPlainText(Bound(w_, WizardProperty(w_, r + "RestrictInstr.ControlSource")));
  LblField->setText(Caption(w_, r + "LblField"));
  LblOperator->setText(Caption(w_, r + "LblOperator"));
  LblValue->setText(Caption(w_, r + "LblValue"));
  Lblyear->setText(Caption(w_, r + "Lblyear"));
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
  Fill(CboFields, s.fields, static_cast<int>(field - s.fields.begin()));
  Fill(CboOperator, s.operators, s.operator_item);
  Fill(CboValue, s.codes, s.code_item);
  Fill(cboYears, s.years.years, s.years.item);
  CboValue->setVisible(!s.value_box);
  Txtvalue->setVisible(s.value_box);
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
    if (rows[i].recno == s.current) current = static_cast<int>(i);
  }
  GrdRestriction->setCurrentRow(current);
  CmdAdd->setEnabled(s.add);
  CmdRemove->setEnabled(s.remove);
  CmdAndOr->setEnabled(s.andor);
  CmdLBracket->setEnabled(s.lbracket);
  CmdRBracket->setEnabled(s.rbracket);
  CmdSaveRestriction->setEnabled(s.save);

  OrderInstr->setPlainText(Bound(w_, WizardProperty(w_, o + "OrderInstr.ControlSource")));
  LblSelected->setText(Caption(w_, o + "LblSelected"));
  OrdLblyear->setText(Caption(w_, o + "Lblyear"));
  OrdCmdAdd->setText(Caption(w_, o + "CmdAdd"));
  OrdCmdRemove->setText(Caption(w_, o + "CmdRemove"));
  Cmdcancel->setText(Caption(w_, o + "Cmdcancel"));
  CmdSaveOrder->setText(Caption(w_, o + "CmdSaveOrder"));
  const OrderState& t = w_.o;
  Grdqueryflds->clear();
  for (const std::string& f : t.fields) Grdqueryflds->addItem(ToQt(f));
  Grdqueryflds->setCurrentRow(t.field_item);
  DrawSortList();
  edtlname->setText(ToQt(t.long_name));
  Fill(OrdcboYears, t.years.years, t.years.item);
  OrdLblyear->setVisible(t.years.shown);
  OrdcboYears->setVisible(t.years.shown);
  OrdcboYears->setEnabled(t.years.enabled);
  OrdLblyear->setEnabled(t.years.label_enabled);
  OrdCmdAdd->setEnabled(t.add);
  OrdCmdRemove->setEnabled(t.remove);

  if (w_.visible && !isVisible()) {
    show();
    if (w_.page == kPageRestrict) CboFields->setFocus();
  } else if (!w_.visible && isVisible()) {
    hide();
  }
  drawing_ = false;
}

// The rows are written over in place, so that a click on a direction cell that first picks its row
// (and so redraws the page) still reaches the cell it was pressed on.
void FrmWhere::DrawSortList() {
  const std::vector<OrderKey> keys = SortKeys(w_.p);
  Grdordbyflds->setRowCount(static_cast<int>(keys.size()));
  for (int r = 0; r < static_cast<int>(keys.size()); ++r) {
    const OrderKey& k = keys[static_cast<size_t>(r)];
    for (int c = 0; c < 2; ++c) {
      QTableWidgetItem* cell = Grdordbyflds->item(r, c);
      if (cell == nullptr) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (c == 0) cell->setTextAlignment(Qt::AlignCenter);
        Grdordbyflds->setItem(r, c, cell);
      }
      const QString text = ToQt(c == 0 ? k.cascdesc : k.cnameyear);
      if (cell->text() != text) cell->setText(text);
    }
  }
  const int current = w_.o.key_item < static_cast<int>(keys.size()) ? w_.o.key_item : -1;
  if (Grdordbyflds->currentRow() != current) {
    Grdordbyflds->setCurrentCell(current,
                                 current < 0 ? -1 : std::max(Grdordbyflds->currentColumn(), 0));
  }
}

}  // namespace velk::definition::forms

// The sort order page of frmwhere: the query's fields, the sort list with each key's direction,
// the year of a key and the page's closing buttons.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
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
using where::kOrder;
using where::ToQt;

// The page comes back without a parent, so the caller must put it into a widget that takes
// ownership. It carries no captions, rows or enabled states yet; RedrawOrderPage supplies those
// from the wizard's state, and ConnectOrderPage needs the control pointers set here.
QWidget* FrmWhere::BuildOrderPage() {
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
  // The direction column keeps its width and the name column takes the rest, so the two always fit
  // the grid and the hidden horizontal scroll bar is not missed.
  Grdordbyflds->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  Grdordbyflds->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  Grdordbyflds->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows as close as the list's beside it.
  Grdordbyflds->verticalHeader()->setMinimumSectionSize(1);
  // The row height follows the font: a font 15 pixels high gives rows of 19.
  Grdordbyflds->verticalHeader()->setDefaultSectionSize(Grdordbyflds->fontMetrics().height() + 4);
  // Column 0 holds a one-letter direction, so the width of "D" plus a margin is enough.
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
  // The list spans grid rows 2 to 4, as the sort list does in column 2, while the two buttons
  // between them take rows 2 and 3.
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
  return order;
}

// Guarded hands back a callable instead of running the function. Handlers whose signal carries a
// row build one for each signal and call it at once with the trailing (); the buttons connect the
// callable itself.
void FrmWhere::ConnectOrderPage() {
  const auto run = [this](const char* routine, std::function<void()> fn) {
    return Guarded(routine, std::move(fn));
  };
  // activated reports the user's picks only, so filling the box during a redraw does not write
  // back into the state.
  connect(OrdcboYears, &QComboBox::activated, this, [this](int i) { w_.o.years.item = i; });
  // currentRowChanged also fires for changes made in code, unless the list's signals are blocked,
  // and gives -1 when no row is current. The row is passed on unfiltered.
  connect(Grdqueryflds, &QListWidget::currentRowChanged, this, [this, run](int row) {
    run("grdqueryflds.AfterRowColChange",
        [this, row] { grdqueryflds_AfterRowColChange(w_, row); })();
  });
  connect(Grdordbyflds, &QTableWidget::currentCellChanged, this, [this, run](int row, int) {
    // DrawSortList sets row -1 when no key is picked; that is not a pick by the user and stops
    // here.
    if (row < 0) return;
    run("grdordbyflds.AfterRowColChange",
        [this, row] { grdordbyflds_AfterRowColChange(w_, row); })();
  });
  connect(Grdordbyflds, &QTableWidget::cellClicked, this, [this, run](int row, int column) {
    // The press has already made the clicked row current, so its key is picked before this runs on
    // release. Column 1 needs nothing beyond that pick.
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
}

// Copies the wizard's state into the widgets. Captions are looked up again on each call, so a
// change of language shows at the next redraw.
void FrmWhere::RedrawOrderPage() {
  const std::string o = kOrder;
  // Two lookups: the property names a table and field, and Bound reads that field from the table's
  // first record.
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
  // Clearing the list dropped its current row, so the row is set again from the state.
  Grdqueryflds->setCurrentRow(t.field_item);
  DrawSortList();
  edtlname->setText(ToQt(t.long_name));
  Fill(OrdcboYears, t.years.years, t.years.item);
  // Shown and enabled are separate: the years can be visible but greyed.
  OrdLblyear->setVisible(t.years.shown);
  OrdcboYears->setVisible(t.years.shown);
  OrdcboYears->setEnabled(t.years.enabled);
  OrdLblyear->setEnabled(t.years.label_enabled);
  OrdCmdAdd->setEnabled(t.add);
  OrdCmdRemove->setEnabled(t.remove);
}

// The rows are written over in place, so that a click on a direction cell that first picks its row
// (and so redraws the page) still reaches the cell it was pressed on.
void FrmWhere::DrawSortList() {
  // The keys come from the program's data, not from the page's state, which holds only the
  // position of the picked key.
  const std::vector<OrderKey> keys = SortKeys(w_.p);
  // Shrinking deletes the surplus rows with their cells; growing adds rows without cells, which
  // the null check below fills.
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
  // A position past the end means no current key: with two keys, 1 is kept and 2 becomes -1.
  const int current = w_.o.key_item < static_cast<int>(keys.size()) ? w_.o.key_item : -1;
  // Setting the cell emits currentCellChanged, whose handler runs a wizard routine, so it is done
  // only when the row really differs. The current column is kept, or 0 is used when there is none.
  if (Grdordbyflds->currentRow() != current) {
    Grdordbyflds->setCurrentCell(current,
                                 current < 0 ? -1 : std::max(Grdordbyflds->currentColumn(), 0));
  }
}

}  // namespace velk::definition::forms

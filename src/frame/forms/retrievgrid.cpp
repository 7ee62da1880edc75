#include "frame/forms/retrievgrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <algorithm>
#include <exception>
#include <utility>

#include "engine/session/work_area.h"
#include "frame/error_trap.h"
#include "frame/forms/qt_text.h"

namespace velk::frame::forms {

namespace {

QString CellText(const engine::Value& v) {
  std::string s;
  if (v.is_text()) {
    s = v.text();
  } else if (v.is_number()) {
    s = v.number().ToString();
  } else if (v.is_logical()) {
    s = v.logical() ? ".T." : ".F.";
  } else if (v.is_date()) {
    s = engine::DateToText(v.date());
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return ToQt(s);
}

// Cells are not highlighted: the list shows ticks; the grid marks its current row itself while it
// has the focus.
class NoHighlightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  }
};

}  // namespace

// The rows as read from the work area: record numbers and the cells of every column. Reading all
// rows at once keeps painting away from the record pointer, which other screens follow.
class RetrievGridModel : public QAbstractTableModel {
 public:
  RetrievGridModel(RetrievGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

  Program* program = nullptr;
  std::string alias;
  std::vector<RetrievGrid::Column> columns;
  bool editable = false;
  RetrievGrid::CheckClick click;
  RetrievGrid::ShownText shown;

  engine::WorkArea* Area() const {
    return program == nullptr ? nullptr : program->session.Find(alias);
  }

  // Reads the rows again; a reset only when the set of records changed, so that the scroll
  // position stays when only ticks changed.
  void Reload() {
    std::vector<uint32_t> recnos;
    std::vector<std::vector<engine::Value>> cells;
    if (engine::WorkArea* a = Area()) {
      std::vector<int> fields;
      for (const auto& c : columns) fields.push_back(a->RequireField(c.field));
      const bool was_eof = a->Eof();
      const uint32_t was = a->Recno();
      for (a->GoTop(); !a->Eof(); a->Skip()) {
        recnos.push_back(a->Recno());
        auto& row = cells.emplace_back();
        for (size_t i = 0; i < fields.size(); ++i) {
          std::optional<std::string> text;
          if (shown && columns[i].kind == RetrievGrid::kText) {
            text = shown(a->Recno(), columns[i].field);
          }
          row.push_back(text ? engine::Value::Text(*text) : a->Get(fields[i]));
        }
      }
      if (!was_eof && was >= 1 && was <= a->RecCount()) a->Go(was);
    }
    if (recnos == recnos_) {
      cells_ = std::move(cells);
      if (!recnos_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
      }
      return;
    }
    beginResetModel();
    recnos_ = std::move(recnos);
    cells_ = std::move(cells);
    endResetModel();
  }

  void Clear() {
    beginResetModel();
    recnos_.clear();
    cells_.clear();
    endResetModel();
  }

  uint32_t RecnoAt(int row) const {
    return row >= 0 && row < static_cast<int>(recnos_.size()) ? recnos_[row] : 0;
  }
  int RowOf(uint32_t recno) const {
    for (size_t i = 0; i < recnos_.size(); ++i) {
      if (recnos_[i] == recno) return static_cast<int>(i);
    }
    return -1;
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(recnos_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (columns[index.column()].kind == RetrievGrid::kCheck && editable) {
      f |= Qt::ItemIsUserCheckable;
    }
    return f;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const engine::Value& v = cells_[index.row()][index.column()];
    if (columns[index.column()].kind == RetrievGrid::kCheck) {
      if (role == Qt::CheckStateRole) {
        return (v.is_logical() && v.logical()) ? Qt::Checked : Qt::Unchecked;
      }
      return {};
    }
    if (role == Qt::DisplayRole) return CellText(v);
    return {};
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::CheckStateRole || !editable ||
        columns[index.column()].kind != RetrievGrid::kCheck) {
      return false;
    }
    engine::WorkArea* a = Area();
    if (a == nullptr) return false;
    const uint32_t recno = recnos_[index.row()];
    if (recno > a->RecCount()) {
      // The table changed under the rows shown (another data directory): show it as it is now.
      Reload();
      grid_->SyncToPointer();
      return false;
    }
    const bool ticked = value.toInt() == Qt::Checked;
    const std::string field = columns[index.column()].field;
    RunReported(*program, grid_->objectName().toStdString() + ".Click", [&] {
      const bool moved = a->Eof() || a->Recno() != recno;
      a->Go(recno);
      const engine::Value old = a->Get(field);
      a->Replace(field, engine::Value::Logical(ticked));
      cells_[index.row()][index.column()] = engine::Value::Logical(ticked);
      emit dataChanged(index, index, {Qt::CheckStateRole});
      if (moved) emit grid_->currentRecordChanged(recno);
      const bool accepted = !click || click(recno, ticked);
      if (!accepted) {
        if (engine::WorkArea* b = Area(); b != nullptr && recno <= b->RecCount()) {
          b->Go(recno);
          b->Replace(field, old);
        }
      }
    });
    Reload();
    grid_->SyncToPointer();
    return true;
  }

 private:
  RetrievGrid* grid_;
  std::vector<uint32_t> recnos_;
  std::vector<std::vector<engine::Value>> cells_;
};

RetrievGrid::RetrievGrid(QWidget* parent) : QTableView(parent), model_(new RetrievGridModel(this)) {
  setModel(model_);
  setItemDelegate(new NoHighlightDelegate(this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(kRowHeight);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(true);
  setShowGrid(false);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWordWrap(false);
}

RetrievGrid::~RetrievGrid() = default;

void RetrievGrid::Bind(Program& program, std::string alias, std::vector<Column> columns) {
  model_->Clear();
  model_->program = &program;
  model_->alias = std::move(alias);
  model_->columns = std::move(columns);
  model_->Clear();
  for (int c = 0; c < static_cast<int>(model_->columns.size()); ++c) {
    if (model_->columns[c].kind == kCheck) setColumnWidth(c, kRowHeight + 2);
  }
  Refresh();
}

const std::string& RetrievGrid::alias() const { return model_->alias; }

void RetrievGrid::SetCheckEditable(bool on) {
  model_->editable = on;
  if (model_->rowCount() > 0) {
    emit model_->dataChanged(model_->index(0, 0),
                             model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
  }
}

void RetrievGrid::SetCheckClick(CheckClick handler) { model_->click = std::move(handler); }
void RetrievGrid::SetShownText(ShownText shown) { model_->shown = std::move(shown); }

void RetrievGrid::SetBothScrollBars(bool on) {
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  horizontalHeader()->setStretchLastSection(!on);
}

void RetrievGrid::Refresh() {
  model_->Reload();
  SyncToPointer();
}

void RetrievGrid::SyncToPointer() {
  engine::WorkArea* a = model_->Area();
  const int row = (a == nullptr || a->Eof()) ? -1 : model_->RowOf(a->Recno());
  syncing_ = true;
  if (row < 0) {
    setCurrentIndex(QModelIndex());
  } else {
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model_->index(row, col));
  }
  syncing_ = false;
}

int RetrievGrid::ContentWidth() const {
  const int last = model_->columnCount() - 1;
  if (last < 0) return 2 * frameWidth();
  int text = 0;
  for (int r = 0; r < model_->rowCount(); ++r) {
    text =
        std::max(text, fontMetrics().horizontalAdvance(model_->index(r, last).data().toString()));
  }
  int before = 0;
  for (int c = 0; c < last; ++c) before += columnWidth(c);
  // The cell's text margins, and the scroll bar when the rows do not fit the grid's height.
  const bool scrolls = model_->rowCount() * kRowHeight > viewport()->height();
  return before + text + kTextMargins +
         (scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0) + 2 * frameWidth();
}

bool RetrievGrid::TickCurrent() {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !model_->editable) return false;
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (model_->columns[c].kind != kCheck) continue;
    const QModelIndex box = model_->index(current.row(), c);
    const bool on = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model_->setData(box, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  return false;
}

void RetrievGrid::keyPressEvent(QKeyEvent* e) {
  // Space ticks or unticks the current row as a click on its box does, whichever cell is current.
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Select) && e->modifiers() == 0) {
    if (!currentIndex().isValid() && RowCount() > 0) setCurrentIndex(model_->index(0, 0));
    TickCurrent();
    e->accept();
    return;
  }
  QTableView::keyPressEvent(e);
}

void RetrievGrid::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  // Arriving by the keyboard on a grid without a current row starts on its first row.
  if (!currentIndex().isValid() && RowCount() > 0) setCurrentIndex(model_->index(0, 0));
  viewport()->update();
}

void RetrievGrid::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  viewport()->update();
}

QRect RetrievGrid::FocusMark() const {
  const QModelIndex current = currentIndex();
  if (!hasFocus() || !current.isValid()) return {};
  const QRect first = visualRect(model_->index(current.row(), 0));
  const QRect last = visualRect(model_->index(current.row(), model_->columnCount() - 1));
  return first.united(last).intersected(viewport()->rect()).adjusted(0, 0, -1, -1);
}

void RetrievGrid::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  const QRect mark = FocusMark();
  if (mark.isEmpty()) return;
  QPainter painter(viewport());
  QStyleOptionFocusRect o;
  o.initFrom(this);
  o.rect = mark;
  o.backgroundColor = palette().color(QPalette::Base);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &painter, this);
  // A plain dotted frame as well, so the mark shows under every style.
  QPen pen(palette().color(QPalette::Text), 1, Qt::DotLine);
  painter.setPen(pen);
  painter.drawRect(mark);
}

uint32_t RetrievGrid::RecnoAt(int row) const { return model_->RecnoAt(row); }
int RetrievGrid::RowOf(uint32_t recno) const { return model_->RowOf(recno); }
int RetrievGrid::RowCount() const { return model_->rowCount(); }

void RetrievGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (previous.row() != current.row()) viewport()->update();
  if (syncing_ || !current.isValid() || current.row() == previous.row()) return;
  engine::WorkArea* a = model_->Area();
  const uint32_t recno = model_->RecnoAt(current.row());
  if (a == nullptr || recno == 0 || recno > a->RecCount()) return;
  if (!RunReported(*model_->program, objectName().toStdString() + ".AfterRowColChange",
                   [&] { a->Go(recno); })) {
    return;
  }
  emit currentRecordChanged(recno);
}

}  // namespace velk::frame::forms

#include "output/forms/frm_browse.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "engine/error.h"
#include "engine/value/number.h"
#include "frame/forms/qt_text.h"
#include "frame/text.h"
#include "output/browse.h"
#include "output/forms/install.h"

namespace velk::output::forms {
namespace {

// Rows kept read: a few screens' worth.
constexpr size_t kCachedRows = 512;

QString Show(const engine::Value& v, int decimals) {
  if (v.is_null()) return QStringLiteral(".NULL.");
  if (v.is_text()) return frame::forms::ToQt(frame::RTrim(v.text()));
  if (v.is_number()) return QString::fromStdString(v.number().Format(decimals));
  if (v.is_logical()) return v.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
  if (v.is_date()) return QString::fromStdString(engine::DateToText(v.date()));
  return {};
}

// A typed value as the column takes it, or nullopt when the text is none of its type.
std::optional<engine::Value> Parse(const QString& text, char type) {
  const std::string trimmed = text.trimmed().toStdString();
  switch (type) {
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y': {
      std::optional<engine::Number> n = engine::Number::Parse(trimmed);
      if (!n) return std::nullopt;
      return engine::Value::Num(*n);
    }
    case 'L':
      if (trimmed == "T" || trimmed == ".T." || trimmed == "t") return engine::Value::Logical(true);
      if (trimmed == "F" || trimmed == ".F." || trimmed == "f")
        return engine::Value::Logical(false);
      return std::nullopt;
    case 'D': {
      engine::Date d;
      if (!engine::DateFromText(trimmed, d)) return std::nullopt;
      return engine::Value::Day(d);
    }
    case 'C': {
      std::optional<std::string> bytes = frame::forms::FromQt(text);
      if (!bytes) return std::nullopt;
      return engine::Value::Text(*bytes);
    }
    default:
      return std::nullopt;
  }
}

// The work area's record pointer put back when a read or a write is done.
class KeepRecord {
 public:
  explicit KeepRecord(engine::WorkArea& a) : a_(a), recno_(a.Eof() ? 0 : a.Recno()) {}
  ~KeepRecord() {
    if (recno_ != 0) a_.Go(recno_);
  }
  KeepRecord(const KeepRecord&) = delete;
  KeepRecord& operator=(const KeepRecord&) = delete;

 private:
  engine::WorkArea& a_;
  uint32_t recno_;
};

}  // namespace

BrowseModel::BrowseModel(frame::Program& p, std::string alias, bool editable, QObject* parent)
    : QAbstractTableModel(parent), p_(p), alias_(std::move(alias)), editable_(editable) {
  engine::WorkArea& a = p_.session.Area(alias_);
  rows_ = static_cast<int>(a.RecCount());
  for (const engine::ColumnInfo& c : a.columns()) {
    headers_.push_back(frame::forms::ToQt(c.name));
    types_.push_back(c.type);
    std::string shape = std::string(1, c.type) + "(" + std::to_string(c.width);
    if (c.decimals > 0) shape += "," + std::to_string(c.decimals);
    widths_.push_back(shape + ")");
  }
}

int BrowseModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::min(count_, rows_ - top_);
}

int BrowseModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

void BrowseModel::ShowWindow(int top, int count) {
  count = std::max(0, count);
  top = std::clamp(top, 0, std::max(0, rows_ - count));
  const int before = rowCount();
  const int after = std::min(count, rows_ - top);
  const bool moved = top != top_;
  if (after < before) {
    beginRemoveRows({}, after, before - 1);
    top_ = top;
    count_ = count;
    endRemoveRows();
  } else if (after > before) {
    beginInsertRows({}, before, after - 1);
    top_ = top;
    count_ = count;
    endInsertRows();
  } else {
    top_ = top;
    count_ = count;
  }
  if (moved && after > 0 && !headers_.empty()) {
    emit dataChanged(index(0, 0), index(after - 1, columnCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole});
    emit headerDataChanged(Qt::Vertical, 0, after - 1);
  }
}

const std::vector<QString>& BrowseModel::Row(int record) const {
  if (auto hit = where_.find(record); hit != where_.end()) {
    cache_.splice(cache_.begin(), cache_, hit->second);
    return hit->second->second;
  }
  engine::WorkArea& a = p_.session.Area(alias_);
  std::vector<QString> values;
  {
    KeepRecord keep(a);
    a.Go(static_cast<uint32_t>(record) + 1);
    const std::vector<engine::ColumnInfo>& columns = a.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
      values.push_back(Show(a.Get(static_cast<int>(i)), columns[i].decimals));
    }
  }
  ++reads_;
  cache_.emplace_front(record, std::move(values));
  where_[record] = cache_.begin();
  if (cache_.size() > kCachedRows) {
    where_.erase(cache_.back().first);
    cache_.pop_back();
  }
  return cache_.front().second;
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const std::vector<QString>& row = Row(top_ + index.row());
  return row[static_cast<size_t>(index.column())];
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return headers_[static_cast<size_t>(section)];
  return top_ + section + 1;
}

Qt::ItemFlags BrowseModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (editable_ && index.isValid()) f |= Qt::ItemIsEditable;
  return f;
}

bool BrowseModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!editable_ || !index.isValid() || role != Qt::EditRole) return false;
  const size_t column = static_cast<size_t>(index.column());
  std::optional<engine::Value> v = Parse(value.toString(), types_[column]);
  if (!v) return false;
  const int record = top_ + index.row();
  // A value the column cannot hold (a number too wide for it) or a write the disk refuses must
  // not leave this handler: the user is told why and the cell keeps its value.
  try {
    engine::WorkArea& a = p_.session.Area(alias_);
    KeepRecord keep(a);
    a.Go(static_cast<uint32_t>(record) + 1);
    a.Replace(static_cast<int>(column), *v);
  } catch (const std::exception& e) {
    RefuseEdit(value.toString(), column, e);
    return false;
  }
  if (auto hit = where_.find(record); hit != where_.end()) {
    cache_.erase(hit->second);
    where_.erase(hit);
  }
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

void BrowseModel::RefuseEdit(const QString& typed, size_t column, const std::exception& e) {
  const engine::Error* error = dynamic_cast<const engine::Error*>(&e);
  std::string text;
  if (error != nullptr && error->code() == engine::kNumericOverflow) {
    const std::string value = frame::forms::FromQt(typed.trimmed()).value_or("");
    const std::string field =
        frame::forms::FromQt(headers_[column]).value_or("") + " (" + widths_[column] + ")";
    text =
        std::string(p_.InLanguage("The value ", "La valeur ")) + value +
        std::string(p_.InLanguage(" does not fit in the field ", " ne tient pas dans le champ ")) +
        field +
        std::string(p_.InLanguage(". The field keeps its value.", ". Le champ garde sa valeur."));
  } else {
    text = std::string(p_.InLanguage("The value could not be written: ",
                                     "La valeur n'a pas pu \xEAtre \xE9"
                                     "crite : ")) +
           e.what();
  }
  p_.screen.ShowMessage({.title = "Data Browser",
                         .text = text,
                         .icon = frame::Icon::kExclamation,
                         .buttons = frame::Buttons::kOk});
}

// The table view over the model's window. Its own vertical scroll bar is off and the window holds
// only whole rows, so the view never scrolls vertically by itself: the window's scroll bar, the
// wheel and the cursor keys move the window instead. The cursor is kept as a record and a column,
// so that it stays on its record while the window moves, also while that record is out of sight.
class RecordsView : public QTableView {
 public:
  RecordsView(QScrollBar* bar, QWidget* parent) : QTableView(parent), bar_(bar) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed row heights: the view never measures rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A selection would stay on its rows of the window, not on its records.
    setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(bar_, &QScrollBar::valueChanged, this,
                     [this](int top) { Place(top, count_); });
  }

  void Attach(BrowseModel* model) {
    model_ = model;
    count_ = 0;
    has_cursor_ = false;
    wheel_ = 0;
    QItemSelectionModel* old = selectionModel();
    setModel(model);
    delete old;
    QObject::connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& current) {
                       if (moving_ || !current.isValid() || current.model() != model_) return;
                       has_cursor_ = true;
                       record_ = model_->top() + current.row();
                       column_ = current.column();
                     });
    // Wide enough for the last record's number, so that the labels do not shift while scrolling.
    const QFontMetrics metrics = verticalHeader()->fontMetrics();
    verticalHeader()->setMinimumWidth(
        metrics.horizontalAdvance(QString::number(std::max(1, model->records()))) +
        2 * metrics.averageCharWidth());
    Refit();
  }

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    if (model_ == nullptr || model_->records() == 0 || model_->columnCount() == 0) {
      return QTableView::moveCursor(action, modifiers);
    }
    const int last = model_->records() - 1;
    const int last_column = model_->columnCount() - 1;
    int record = has_cursor_ ? record_ : model_->top();
    int column = has_cursor_ ? column_ : 0;
    int top = model_->top();
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
      case MoveUp:
        --record;
        break;
      case MoveDown:
        ++record;
        break;
      case MovePageUp:
        record -= count_;
        top -= count_;
        break;
      case MovePageDown:
        record += count_;
        top += count_;
        break;
      case MoveHome:
        column = 0;
        if (control) record = 0;
        break;
      case MoveEnd:
        column = last_column;
        if (control) record = last;
        break;
      case MoveNext:
        if (column < last_column) {
          ++column;
        } else if (record < last) {
          column = 0;
          ++record;
        }
        break;
      case MovePrevious:
        if (column > 0) {
          --column;
        } else if (record > 0) {
          column = last_column;
          --record;
        }
        break;
      case MoveLeft:
        column = std::max(0, column - 1);
        break;
      case MoveRight:
        column = std::min(last_column, column + 1);
        break;
    }
    record = std::clamp(record, 0, last);
    if (record < top) top = record;
    if (record >= top + count_) top = record - count_ + 1;
    // The old cursor moves with its record; the caller then sets the cursor to the index returned,
    // which the view takes as a change of the current cell.
    Place(top, count_);
    return model_->index(record - model_->top(), column);
  }

  void wheelEvent(QWheelEvent* event) override {
    const int delta = event->angleDelta().y();
    if (model_ == nullptr || delta == 0) {
      QTableView::wheelEvent(event);
      return;
    }
    // Angles in eighths of a degree, 120 a notch; smooth wheels send parts of a notch.
    wheel_ += delta * QApplication::wheelScrollLines();
    const int rows = wheel_ / 120;
    wheel_ -= rows * 120;
    if (rows != 0) Place(model_->top() - rows, count_);
    event->accept();
  }

  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    Refit();
  }

 private:
  // As many rows as fit whole in the viewport.
  void Refit() {
    if (model_ == nullptr) return;
    const int count =
        std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
    int top = model_->top();
    // A window grown or shrunk keeps the cursor's record in it.
    if (has_cursor_ && record_ >= top && record_ < top + count_ && record_ >= top + count) {
      top = record_ - count + 1;
    }
    Place(top, count);
  }

  // Shows `count` rows from the record `top` (clamped) and sets the scroll bar and the cursor to
  // it.
  void Place(int top, int count) {
    if (model_ == nullptr) return;
    const int records = model_->records();
    top = std::clamp(top, 0, std::max(0, records - count));
    moving_ = true;
    if (top != model_->top() || count != count_) {
      // An editor open on a row is written to that row's record before the row shows another.
      if (state() == EditingState) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
      }
      model_->ShowWindow(top, count);
      count_ = count;
    }
    {
      const QSignalBlocker quiet(bar_);
      bar_->setRange(0, std::max(0, records - count));
      bar_->setPageStep(count);
      bar_->setValue(top);
    }
    if (has_cursor_ && record_ >= top && record_ < top + model_->rowCount()) {
      const QModelIndex at = model_->index(record_ - top, column_);
      if (currentIndex() != at) {
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
      }
    } else if (currentIndex().isValid()) {
      selectionModel()->clear();
    }
    moving_ = false;
  }

  QScrollBar* bar_;
  BrowseModel* model_ = nullptr;
  int count_ = 0;  // rows the window holds when the table has them
  bool has_cursor_ = false;
  int record_ = 0;  // the cursor's 0-based record and its column
  int column_ = 0;
  bool moving_ = false;
  int wheel_ = 0;  // wheel turns not yet a whole row, in 120ths of a row
};

FrmBrowse::FrmBrowse(frame::Program& p, QWidget* parent)
    : QDialog(parent), p_(p), bar_(new QScrollBar(Qt::Vertical, this)) {
  setObjectName("FrmBrowse");
  setWindowTitle(QStringLiteral("Data Browser"));
  setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
  bar_->setObjectName("records");
  view_ = new RecordsView(bar_, this);
  auto* layout = new QHBoxLayout(this);
  layout->setSpacing(0);
  layout->addWidget(view_);
  layout->addWidget(bar_);
  resize(760, 480);
}

QTableView* FrmBrowse::view() const { return view_; }

void FrmBrowse::Browse(bool modal) {
  const std::string alias = BrowseAlias(p_);
  engine::WorkArea& a = p_.session.Area(alias);
  setWindowTitle(frame::forms::ToQt(BrowseCaption(alias, a.RecCount(), p_.chosenlang)));
  BrowseModel* old = model_;
  model_ = new BrowseModel(p_, alias, BrowseEditable(p_), this);
  view_->Attach(model_);
  delete old;
  view_->setEditTriggers(BrowseEditable(p_) ? QAbstractItemView::DoubleClicked |
                                                  QAbstractItemView::EditKeyPressed |
                                                  QAbstractItemView::AnyKeyPressed
                                            : QAbstractItemView::NoEditTriggers);
  if (!modal) {
    show();
    return;
  }
  exec();
  hide();
}

void Install(frame::Program& p, frame::forms::MainWindow& window) {
  p.services.frmbrowse = [&p, &window] {
    FrmBrowse browse(p, &window);
    browse.Browse();
  };
  p.commands.SetClick("cmdbrowse", [&p] { cmdbrowse_Click(p); });
}

}  // namespace velk::output::forms

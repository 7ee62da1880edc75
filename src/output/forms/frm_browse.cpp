#include "output/forms/frm_browse.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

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
  }
}

int BrowseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int BrowseModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

const std::vector<QString>& BrowseModel::Row(int row) const {
  if (auto hit = where_.find(row); hit != where_.end()) {
    cache_.splice(cache_.begin(), cache_, hit->second);
    return hit->second->second;
  }
  engine::WorkArea& a = p_.session.Area(alias_);
  std::vector<QString> values;
  {
    KeepRecord keep(a);
    a.Go(static_cast<uint32_t>(row) + 1);
    const std::vector<engine::ColumnInfo>& columns = a.columns();
    for (size_t i = 0; i < columns.size(); ++i) {
      values.push_back(Show(a.Get(static_cast<int>(i)), columns[i].decimals));
    }
  }
  ++reads_;
  cache_.emplace_front(row, std::move(values));
  where_[row] = cache_.begin();
  if (cache_.size() > kCachedRows) {
    where_.erase(cache_.back().first);
    cache_.pop_back();
  }
  return cache_.front().second;
}

QVariant BrowseModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const std::vector<QString>& row = Row(index.row());
  return row[static_cast<size_t>(index.column())];
}

QVariant BrowseModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return headers_[static_cast<size_t>(section)];
  return section + 1;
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
  engine::WorkArea& a = p_.session.Area(alias_);
  {
    KeepRecord keep(a);
    a.Go(static_cast<uint32_t>(index.row()) + 1);
    a.Replace(static_cast<int>(column), *v);
  }
  if (auto hit = where_.find(index.row()); hit != where_.end()) {
    cache_.erase(hit->second);
    where_.erase(hit);
  }
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

FrmBrowse::FrmBrowse(frame::Program& p, QWidget* parent)
    : QDialog(parent), p_(p), view_(new QTableView(this)) {
  setObjectName("FrmBrowse");
  setWindowTitle(QStringLiteral("Data Browser"));
  setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  // Fixed row heights: the view never measures rows it does not show.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  resize(760, 480);
}

void FrmBrowse::Browse(bool modal) {
  const std::string alias = BrowseAlias(p_);
  engine::WorkArea& a = p_.session.Area(alias);
  setWindowTitle(frame::forms::ToQt(BrowseCaption(alias, a.RecCount(), p_.chosenlang)));
  delete model_;
  model_ = new BrowseModel(p_, alias, BrowseEditable(p_), this);
  view_->setModel(model_);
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

#pragma once
// FrmBrowse, the results browse window: a modal window over the table the program names
// (output/browse.h), with a table view whose model reads only the rows on screen, by record
// number, through a small cache, so that a result of a million rows opens at once. A run's result
// can be edited; each edit is written to the table at once, so the outputs written after the
// window closes carry it. The table's record pointer is as before afterwards.

#include <QAbstractTableModel>
#include <QDialog>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/program.h"

class QTableView;

namespace velk::output::forms {

class BrowseModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  BrowseModel(frame::Program& p, std::string alias, bool editable, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // How many records were read from the table so far (each read fills one cache line).
  size_t reads() const { return reads_; }

 private:
  const std::vector<QString>& Row(int row) const;

  frame::Program& p_;
  std::string alias_;
  bool editable_;
  int rows_ = 0;
  std::vector<QString> headers_;
  std::vector<char> types_;
  // The most recently read rows, newest first.
  mutable std::list<std::pair<int, std::vector<QString>>> cache_;
  mutable std::unordered_map<int, decltype(cache_)::iterator> where_;
  mutable size_t reads_ = 0;
};

class FrmBrowse : public QDialog {
  Q_OBJECT
 public:
  explicit FrmBrowse(frame::Program& p, QWidget* parent = nullptr);
  // Takes the focus: the caption and the browse over the table; with `modal` holds the caller until
  // the user closes the window, which is then hidden again.
  void Browse(bool modal = true);
  QTableView* view() const { return view_; }
  BrowseModel* model() const { return model_; }

 private:
  frame::Program& p_;
  QTableView* view_;
  BrowseModel* model_ = nullptr;
};

}  // namespace velk::output::forms

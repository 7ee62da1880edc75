#pragma once
// FrmBrowse, the results browse window: a modal window over the table the program names
// (output/browse.h), with a table view whose model reads only the rows on screen, by record
// number, through a small cache, so that a result of a million rows opens at once. A run's result
// can be edited; each edit is written to the table at once, so the outputs written after the
// window closes carry it. The table's record pointer is as before afterwards.
//
// The view holds only the rows that fit on screen: the model is a window of the table, starting at
// a record the window's own scroll bar sets, so that neither the view nor its header keeps anything
// per record of the table and the memory does not grow with the rows. The keys, the wheel and the
// scroll bar move the window; the cursor keeps its record while the window moves.

#include <QAbstractTableModel>
#include <QDialog>
#include <exception>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/program.h"

class QScrollBar;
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

  // The window: model row r is the table's record top() + r + 1 (record numbers count from 1).
  int records() const { return rows_; }
  int top() const { return top_; }
  // Shows `count` rows from the 0-based record `top` (clamped to the table), announcing the rows
  // that come or go and the values and row labels that change.
  void ShowWindow(int top, int count);

 private:
  const std::vector<QString>& Row(int record) const;
  // Tells the user why the text typed into `column` was not written.
  void RefuseEdit(const QString& typed, size_t column, const std::exception& e);

  frame::Program& p_;
  std::string alias_;
  bool editable_;
  int rows_ = 0;
  int top_ = 0;
  int count_ = 0;
  std::vector<QString> headers_;
  std::vector<char> types_;
  std::vector<std::string> widths_;  // each column's type and size as the user knows it: "N(3)"
  // The most recently read rows by 0-based record, newest first.
  mutable std::list<std::pair<int, std::vector<QString>>> cache_;
  mutable std::unordered_map<int, decltype(cache_)::iterator> where_;
  mutable size_t reads_ = 0;
};

class RecordsView;

class FrmBrowse : public QDialog {
  Q_OBJECT
 public:
  explicit FrmBrowse(frame::Program& p, QWidget* parent = nullptr);
  // Takes the focus: the caption and the browse over the table; with `modal` holds the caller until
  // the user closes the window, which is then hidden again.
  void Browse(bool modal = true);
  QTableView* view() const;
  BrowseModel* model() const { return model_; }

 private:
  frame::Program& p_;
  RecordsView* view_;
  QScrollBar* bar_;
  BrowseModel* model_ = nullptr;
};

}  // namespace velk::output::forms

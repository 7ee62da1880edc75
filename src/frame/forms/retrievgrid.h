#pragma once
// The selection grid: a view over one open table of the program's session, for the lists whose
// rows the user ticks (years, panels, themes, variables). The first column is a check box in every
// row bound to a logical field (normally `lchosen`); the others show fields as read-only text.
// Rows are the visible records of the work area (its filter and order), read when the grid is
// bound or refreshed; the grid's current row is the work area's record pointer, both ways.
//
// Looks: no header, no grid lines, no highlighted cells, rows 19 pixels that the user cannot
// resize, a vertical scroll bar only (SetBothScrollBars for a wide list). While the grid has the
// focus a dotted frame marks its current row.
//
// Keyboard: the arrow keys move the current row (and so the record pointer); Space ticks or
// unticks the current row through the same steps as a click on its box.
//
// The grid itself is read-only. An instance that lets the user tick makes the check column
// editable and gives a click handler. When the user ticks or unticks a row, the grid moves the
// record pointer to it, writes the new state into the field at once and only then runs the
// handler, which judges the state already written; when it returns false the grid sets the field
// and the box back together. After the handler the grid re-reads its rows (the handler may have
// changed other rows, a filter or the table itself).
//
// Usage:
//   auto* grid = new RetrievGrid(this);
//   grid->setObjectName("GrdTheme");
//   grid->Bind(program, "tbltheme", {{"lchosen", RetrievGrid::kCheck}, {"ctname_e"}});
//   grid->SetCheckEditable(true);
//   grid->SetCheckClick([&](uint32_t recno, bool ticked) { return ...; });  // false refuses
//   ...
//   grid->Refresh();         // after the table, its filter or its rows changed in code
//   grid->SyncToPointer();   // after code moved the record pointer
//
// A table that is not open shows no rows; a tick on a row whose record the table no longer has
// re-reads the rows instead. Errors of the engine inside the grid's event handling (the write, the
// handler) go to the error handler (RunReported) and do not escape into Qt's event loop.

#include <QTableView>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/program.h"

namespace velk::frame::forms {

class RetrievGridModel;

class RetrievGrid : public QTableView {
  Q_OBJECT
 public:
  enum ColumnKind { kText, kCheck };
  struct Column {
    std::string field;
    ColumnKind kind = kText;
  };
  // Refused when false: the grid sets the field and the box back.
  using CheckClick = std::function<bool(uint32_t recno, bool ticked)>;
  // What a text cell shows in place of the field's stored text (a search's highlight), or nullopt
  // for the stored text.
  using ShownText =
      std::function<std::optional<std::string>(uint32_t recno, const std::string& field)>;

  static constexpr int kRowHeight = 19;
  // What a text cell takes beside its text, both sides together.
  static constexpr int kTextMargins = 8;

  explicit RetrievGrid(QWidget* parent = nullptr);
  ~RetrievGrid() override;

  // Binds the grid to the table open under `alias` and the fields of its columns, and reads the
  // rows. Rebinding (another table, other fields) replaces the previous binding.
  void Bind(Program& program, std::string alias, std::vector<Column> columns);
  const std::string& alias() const;

  void SetCheckEditable(bool on);
  void SetCheckClick(CheckClick handler);
  void SetShownText(ShownText shown);
  // Both scroll bars and no stretched last column, for a list wider than the grid.
  void SetBothScrollBars(bool on);

  // Reads the rows again from the table (the redraw of the list).
  void Refresh();
  // Makes the current row the one of the work area's record pointer (none when it is on no row).
  void SyncToPointer();

  // The record number shown in a row, 0 for a row that does not exist; the row of a record, -1.
  uint32_t RecnoAt(int row) const;
  int RowOf(uint32_t recno) const;
  int RowCount() const;
  // The width that shows every row's text whole, a vertical scroll bar and the frame included.
  int ContentWidth() const;
  // Ticks or unticks the current row as a click on its box does; false when nothing was changed.
  bool TickCurrent();
  // Where the focus mark is drawn (viewport coordinates); empty while the grid has no focus.
  QRect FocusMark() const;

 signals:
  // The user (or SyncToPointer's caller, never) moved the current row; the pointer is on `recno`.
  void currentRecordChanged(uint32_t recno);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  RetrievGridModel* model_;
  bool syncing_ = false;
};

}  // namespace velk::frame::forms

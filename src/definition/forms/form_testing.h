#pragma once
// For the form tests: screenshots kept as test artefacts, the texts a form does not show whole, and
// every translation row that addresses one of a set of forms applied in French and then in English,
// as the language switch applies them.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/forms/retrievgrid.h"
#include "frame/language.h"
#include "frame/program.h"

namespace velk::definition::forms::testing {

// Saves what `w` shows as VELK_ARTEFACTS_DIR/definition_<name>.png, for a reader of the test run.
inline void Shot(QWidget* w, const QString& name) {
  QDir().mkpath(VELK_ARTEFACTS_DIR);
  w->grab().save(QString(VELK_ARTEFACTS_DIR) + "/definition_" + name + ".png");
}

// Every caption, button text, list row and grid cell of `w` shown that is not shown whole.
inline QStringList Clipped(QWidget* w) {
  QStringList out;
  auto visible = [w](QWidget* c) { return c->isVisibleTo(w) && c->isVisible(); };
  for (auto* l : w->findChildren<QLabel*>()) {
    if (!visible(l) || l->text().isEmpty()) continue;
    const bool cut = l->wordWrap()
                         ? l->heightForWidth(l->contentsRect().width()) > l->contentsRect().height()
                         : l->sizeHint().width() > l->width();
    if (cut) out << l->objectName() + ": " + l->text();
  }
  for (auto* b : w->findChildren<QAbstractButton*>()) {
    if (visible(b) && !b->text().isEmpty() && b->sizeHint().width() > b->width()) {
      out << b->objectName() + ": " + b->text();
    }
  }
  auto cell = [&out](QWidget* view, const QString& text, int needed, int width) {
    if (needed > width) {
      out << QString("%1: %2 (%3 > %4)").arg(view->objectName(), text).arg(needed).arg(width);
    }
  };
  using frame::forms::RetrievGrid;
  for (auto* g : w->findChildren<RetrievGrid*>()) {
    if (!visible(g)) continue;
    const int last = g->model()->columnCount() - 1;
    const int width = g->viewport()->width() - g->columnViewportPosition(last);
    for (int r = 0; r < g->RowCount(); ++r) {
      const QString text = g->model()->index(r, last).data().toString();
      cell(g, text, g->fontMetrics().horizontalAdvance(text) + RetrievGrid::kTextMargins, width);
    }
  }
  for (auto* l : w->findChildren<QListWidget*>()) {
    if (!visible(l)) continue;
    for (int r = 0; r < l->count(); ++r) {
      const QString text = l->item(r)->text();
      cell(l, text, l->fontMetrics().horizontalAdvance(text) + RetrievGrid::kTextMargins,
           l->viewport()->width());
    }
  }
  for (auto* t : w->findChildren<QTableWidget*>()) {
    if (!visible(t)) continue;
    for (int r = 0; r < t->rowCount(); ++r) {
      for (int c = 0; c < t->columnCount(); ++c) {
        if (t->item(r, c) == nullptr) continue;
        const QString text = t->item(r, c)->text();
        cell(t, text, t->fontMetrics().horizontalAdvance(text) + RetrievGrid::kTextMargins,
             std::min(t->columnWidth(c), t->viewport()->width() - t->columnViewportPosition(c)));
      }
    }
  }
  return out;
}

struct AppliedRows {
  int applied = 0;
  std::string failure;  // the first row that did not resolve, with why; empty when all did
};

// `only_applying`: rows that do not apply to the query on screen (RowApplies) are passed over.
inline AppliedRows ApplyFormRows(frame::Program& p, std::initializer_list<std::string_view> forms,
                                 bool only_applying) {
  AppliedRows r;
  for (const char* lang : {"F", "E"}) {
    for (const frame::TransRow& row : frame::ReadTransRows(p)) {
      const std::string_view form =
          std::string_view(row.property).substr(0, row.property.find('.'));
      bool ours = false;
      for (std::string_view f : forms) ours = ours || form == f;
      if (!ours || (only_applying && !frame::RowApplies(p, row))) continue;
      if (frame::RowOfMissingForm(p, row))
        return {r.applied, row.property + ": its form is missing"};
      try {
        frame::ApplyRow(p, row, lang);
        ++r.applied;
      } catch (const std::exception& e) {
        return {r.applied, row.property + ": " + e.what()};
      }
    }
  }
  return r;
}

}  // namespace velk::definition::forms::testing

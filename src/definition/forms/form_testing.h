#pragma once
// For the form tests: screenshots kept as test artefacts, and every translation row that addresses
// one of a set of forms applied in French and then in English, as the language switch applies them.

#include <QDir>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/language.h"
#include "frame/program.h"

namespace velk::definition::forms::testing {

// Saves what `w` shows as VELK_ARTEFACTS_DIR/definition_<name>.png, for a reader of the test run.
inline void Shot(QWidget* w, const QString& name) {
  QDir().mkpath(VELK_ARTEFACTS_DIR);
  w->grab().save(QString(VELK_ARTEFACTS_DIR) + "/definition_" + name + ".png");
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

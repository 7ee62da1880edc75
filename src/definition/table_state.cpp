#include "definition/table_state.h"

namespace velk::definition {

void GoRecord(engine::WorkArea& a, uint32_t recno) {
  if (recno >= 1 && recno <= a.RecCount()) {
    a.Go(recno);
    return;
  }
  a.GoBottom();
  if (!a.Eof()) a.Skip();
}

KeepTableState::KeepTableState(engine::Session& s, std::string_view alias)
    : s_(s), current_(s.current_number()), alias_(alias) {
  engine::WorkArea& a = s.Area(alias);
  filter_ = a.filter();
  recno_ = a.Eof() ? 0 : a.Recno();
}

KeepTableState::~KeepTableState() {
  if (engine::WorkArea* a = s_.Find(alias_)) {
    try {
      if (a->filter() != filter_) a->SetFilter(filter_);
      GoRecord(*a, recno_);
    } catch (...) {
      // A filter that held before holds again; nothing here may escape a destructor.
    }
  }
  s_.Select(current_);
}

}  // namespace velk::definition

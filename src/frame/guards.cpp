#include "frame/guards.h"

#include "engine/error.h"
#include "frame/program.h"
#include "frame/rows.h"

namespace velk::frame {
namespace {

// A saved value; a restore with nothing saved under the name is a mismatched pair of guards, so
// the error names the routine as well as the variable.
engine::Value Take(Program& p, std::string_view name, std::string_view caller) {
  auto it = p.g.named.find(std::string(name));
  if (it == p.g.named.end()) {
    throw engine::Error(engine::kVariableNotFound, "Variable '" + std::string(name) +
                                                       "' is not found (restored in " +
                                                       std::string(caller) + ")");
  }
  return it->second;
}

}  // namespace

void recordcurrentdbf(Program& p, std::string_view area_var, std::string_view recno_var,
                      std::string_view filter_var) {
  engine::WorkArea* a = p.session.current();
  int recno = 0;
  std::string filter;
  if (a != nullptr) {
    if (!a->Eof() && !a->Bof()) recno = static_cast<int>(a->Recno());
    filter = a->filter();
  }
  p.g.named[std::string(area_var)] = engine::Value::Int(p.session.current_number());
  p.g.named[std::string(recno_var)] = engine::Value::Int(recno);
  p.g.named[std::string(filter_var)] = engine::Value::Text(filter);
}

void restorecurrentdbf(Program& p, std::string_view area_var, std::string_view recno_var,
                       std::string_view filter_var, std::string_view caller) {
  int area = IntOf(Take(p, area_var, caller));
  int recno = IntOf(Take(p, recno_var, caller));
  engine::Value filter = Take(p, filter_var, caller);
  p.session.Select(area);
  if (engine::WorkArea* a = p.session.current()) {
    if (filter.is_text() && !filter.text().empty()) a->SetFilter(filter.text());
    if (recno > 0 && static_cast<uint32_t>(recno) <= a->RecCount())
      a->Go(static_cast<uint32_t>(recno));
  }
  p.g.named.erase(std::string(area_var));
  p.g.named.erase(std::string(recno_var));
  p.g.named.erase(std::string(filter_var));
}

void RECORDWORKAREA(Program& p, std::string_view area_var) {
  p.g.named[std::string(area_var)] = engine::Value::Int(p.session.current_number());
}

void RESTOREWORKAREA(Program& p, std::string_view area_var, std::string_view caller) {
  int area = IntOf(Take(p, area_var, caller));
  p.session.Select(area);
  p.g.named.erase(std::string(area_var));
}

TableState::TableState(engine::WorkArea& a, bool clear_order)
    : a_(a), filter_(a.filter()), order_(a.order()), recno_(a.Eof() || a.Bof() ? 0 : a.Recno()) {
  a_.SetFilter("");
  if (clear_order) a_.SetOrder("");
}

TableState::~TableState() {
  // The filter and order were in force on this table before, so putting them back does not fail on
  // their own account; an error here must not leave a destructor.
  try {
    a_.SetOrder(order_);
    a_.SetFilter(filter_);
    if (recno_ != 0 && recno_ <= a_.RecCount()) {
      a_.Go(recno_);
    } else {
      a_.GoBottom();
      if (!a_.Eof()) a_.Skip();
    }
  } catch (...) {
  }
}

}  // namespace velk::frame

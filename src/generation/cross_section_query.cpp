#include "generation/cross_section_query.h"

#include <optional>

#include "definition/table_helpers.h"
#include "frame/text.h"

namespace velk::generation {
namespace {

using definition::LogicalOf;
using definition::TextOf;

// Puts a table's filter, order and record pointer back as they were when it was built.
class KeepPosition {
 public:
  explicit KeepPosition(engine::WorkArea& a)
      : a_(a), filter_(a.filter()), order_(a.order()), recno_(a.Eof() ? 0 : a.Recno()) {}
  ~KeepPosition() {
    a_.SetFilter(filter_);
    a_.SetOrder(order_);
    if (recno_ != 0) {
      a_.Go(recno_);
    } else {
      a_.GoBottom();
      if (!a_.Eof()) a_.Skip();
    }
  }
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  engine::WorkArea& a_;
  std::string filter_, order_;
  uint32_t recno_;
};

int NumberOf(engine::WorkArea& a, std::string_view field) {
  engine::Value v = a.Get(field);
  return v.is_number() ? static_cast<int>(v.number().ToDouble()) : 0;
}

std::string LengthOf(engine::WorkArea& a) {
  engine::Value v = a.Get("v_length");
  return v.is_number() ? frame::AllTrim(v.number().Format(1)) : std::string();
}

JoinLink ReadLink(engine::WorkArea& t) {
  JoinLink l;
  engine::Value stored = t.Get("tablename");
  l.stored_name = stored.is_text() ? stored.text() : std::string();
  l.name = frame::RTrim(l.stored_name);
  l.islong = LogicalOf(t, "islong");
  l.parent = TextOf(t, "parent");
  for (const char* n : {"1", "2", "3"}) {
    std::string child = frame::AllTrim(TextOf(t, std::string("chldkey") + n));
    if (child.empty()) break;
    l.child_keys.push_back(child);
    l.parent_keys.push_back(frame::AllTrim(TextOf(t, std::string("parkey") + n)));
  }
  l.uniqueid = frame::AllTrim(TextOf(t, "uniqueid"));
  l.e_num = NumberOf(t, "e_num");
  return l;
}

ChosenVariable ReadVariable(engine::WorkArea& v) {
  return ChosenVariable{.name = TextOf(v, "v_name"),
                        .type = TextOf(v, "v_typee"),
                        .length = LengthOf(v),
                        .table = TextOf(v, "r_entity"),
                        .not_applicable = {}};
}

}  // namespace

const JoinLink* CrossSectionQuery::Table(std::string_view name) const {
  for (const JoinLink& t : tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::vector<JoinLink> ReadJoinLinks(frame::Program& p) {
  std::vector<JoinLink> out;
  engine::WorkArea& links = p.session.Area("tbltable");
  KeepPosition keep(links);
  links.SetFilter("");
  links.SetOrder("");
  for (links.GoTop(); !links.Eof(); links.Skip()) {
    JoinLink l = ReadLink(links);
    if (!l.name.empty()) out.push_back(std::move(l));
  }
  return out;
}

CrossSectionQuery ReadCrossSectionQuery(frame::Program& p, std::string_view year, bool main_job,
                                        std::string_view weight, std::vector<JoinLink> links,
                                        const NotApplicableCode& not_applicable) {
  CrossSectionQuery q;
  q.year = std::string(year);
  q.main_job = main_job;
  q.weight = frame::RTrim(weight);

  {
    engine::WorkArea& units = p.session.Area("tblanaly");
    KeepPosition keep(units);
    units.SetFilter("");
    for (units.GoTop(); !units.Eof(); units.Skip()) {
      if (!LogicalOf(units, "lchosen")) continue;
      q.control = TextOf(units, "ctbleanal");
      q.groupby = LogicalOf(units, "groupby");
      break;
    }
  }

  q.tables = std::move(links);

  engine::WorkArea& vars = p.session.Area("tblvarbi");
  KeepPosition keep(vars);
  vars.SetFilter("");
  vars.SetOrder(p.g.glSortvar ? "themevar" : "nsequence");
  std::optional<ChosenVariable> jobid;
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    if (main_job && !jobid && TextOf(vars, "v_name") == "jobid") jobid = ReadVariable(vars);
    if (!LogicalOf(vars, "lchosen")) continue;
    ChosenVariable v = ReadVariable(vars);
    v.not_applicable = not_applicable(v);
    q.variables.push_back(std::move(v));
  }
  if (jobid) q.jobid_not_applicable = not_applicable(*jobid);
  return q;
}

}  // namespace velk::generation

#include "output/statistics_report.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/error.h"
#include "frame/guards.h"
#include "frame/line_file.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"
#include "output/output_date.h"
#include "output/result_columns.h"
#include "output/statistics_blocks.h"
#include "output/statistics_section.h"

namespace velk::output {

using frame::LineFile;
using frame::LineTable;
namespace {

constexpr std::string_view kLineTable = "X1AUST";

// Calls fn(record) for every record not marked deleted, in record order, without moving the work
// area's pointer.
template <class Fn>
void ForEachRecord(engine::WorkArea& a, Fn fn) {
  engine::dbf::Table& t = a.table();
  std::string rec;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    rec.assign(t.Record(r));
    if (!engine::dbf::Table::IsDeleted(rec)) fn(rec);
  }
}

std::string TextOfValue(const engine::Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_number()) return v.number().ToString();
  if (v.is_logical()) return v.logical() ? "T" : "F";
  return std::string();
}

// Reads named fields of a record as texts, logicals and numbers.
class Reader {
 public:
  explicit Reader(engine::WorkArea& a) : a_(a) {}
  engine::Value Get(const std::string& rec, std::string_view field) {
    engine::Value v;
    a_.table().Get(rec, a_.RequireField(field), v);
    return v;
  }
  std::string Text(const std::string& rec, std::string_view field) {
    return frame::RTrim(TextOfValue(Get(rec, field)));
  }
  bool Logical(const std::string& rec, std::string_view field) {
    engine::Value v = Get(rec, field);
    return v.is_logical() && v.logical();
  }

 private:
  engine::WorkArea& a_;
};

// What a section needs of the query on screen besides the variables.
struct QueryState {
  std::string unit;
  std::vector<std::string> years;  // chosen, ascending
  std::vector<Restriction> restrictions;
};

QueryState ReadQueryState(frame::Program& p, Language l) {
  const bool en = l == Language::kEnglish;
  QueryState q;
  engine::WorkArea& units = p.session.Area("tblanaly");
  Reader u(units);
  bool found = false;
  ForEachRecord(units, [&](const std::string& rec) {
    if (found || !u.Logical(rec, "lchosen")) return;
    q.unit = u.Text(rec, en ? "cunitanale" : "cunitanalf");
    found = true;
  });
  engine::WorkArea& years = p.session.Area("tblyear");
  Reader y(years);
  ForEachRecord(years, [&](const std::string& rec) {
    if (y.Logical(rec, "lchosen")) q.years.push_back(y.Text(rec, "cyear"));
  });
  std::sort(q.years.begin(), q.years.end());
  engine::WorkArea& where = p.session.Area("tblwhere");
  Reader w(where);
  ForEachRecord(where, [&](const std::string& rec) {
    q.restrictions.push_back(
        {.and_or = TextOfValue(w.Get(rec, "CAndOr")), .line = w.Text(rec, "cwhereline")});
  });
  return q;
}

VariableRecord RecordOf(const Variable& v, Language l) {
  const bool en = l == Language::kEnglish;
  return {.name = v.name,
          .long_name = en ? v.long_e : v.long_f,
          .type_word = en ? v.type_e : v.type_f,
          .type_english = v.type_e,
          .width = v.width,
          .decimals = v.decimals,
          .crange = v.crange};
}

// The code rows keyed by the variable's name, in record order.
std::vector<CodeRow> CodesOf(const Catalogue& cat, const std::string& name, Language l) {
  const bool en = l == Language::kEnglish;
  std::vector<CodeRow> out;
  for (const Code& k : cat.codes) {
    if (k.set != name) continue;
    out.push_back({.value = k.value,
                   .label = en ? k.text_e : k.text_f,
                   .range = k.range,
                   .reserved = k.rsvflg == "1"});
  }
  return out;
}

// A number of a result column: a null or blank reads as 0.
Exact NumberOf(const engine::Value& v) {
  Exact e;
  if (v.is_number()) {
    e = Exact::From(v.number());
  } else if (v.is_text()) {
    LeadingNumber(v.text(), e);
  }
  return e;
}

// A numeric column holding more distinct values than this (amounts) is read row by row.
constexpr size_t kMostValuesGathered = 1024;

// A reported column and what its block gathers.
struct Reported {
  enum class Kind { kCharacter, kDate, kNumeric } kind;
  int field;
  bool raw;  // a text or date field, read byte for byte with its blanks
  BlockContext context;
  // Character columns: every value. Numeric ones: each value with its number, until there are
  // too many; the column is then read row by row (`by_row`).
  ValueCounts counts{};
  DateCounts dates{};
  std::optional<NumericTally> tally{};
  bool by_row = false;
};

void AddGathered(Reported& c) {
  for (size_t e = 0; e < c.counts.size(); ++e) c.tally->Add(c.counts.number(e), c.counts.tally(e));
}

// The first pass's work for one numeric value: gathered by its bytes (a null apart), decoded
// on its first sight.
void GatherNumber(engine::dbf::Table& t, std::string_view rec, const Exact& w, Reported& c,
                  engine::Value& v) {
  if (c.by_row || t.IsNull(rec, c.field)) {
    t.Get(rec, c.field, v);
    c.tally->Add(NumberOf(v), w);
    return;
  }
  bool fresh;
  const size_t e = c.counts.Find(t.FieldBytes(rec, c.field), fresh);
  if (fresh) {
    t.Get(rec, c.field, v);
    c.counts.number(e) = NumberOf(v);
  }
  c.counts.tally(e).Add(w);
  if (c.counts.size() > kMostValuesGathered) {
    AddGathered(c);
    c.counts.Clear();
    c.by_row = true;
  }
}

// Reads every record not marked deleted once and hands each reported column its value and the
// row's weight; then each numeric column that shows a distribution gets its values once more,
// from what it gathered or, for the columns read row by row, in a second reading. The records
// are read in place, in record order, without moving the work area's pointer. Returns the sum of
// the weights.
Exact Gather(engine::WorkArea& a, int weight_field, std::vector<Reported>& columns) {
  engine::dbf::Table& t = a.table();
  engine::Value v;
  std::string text;
  auto each_row = [&](auto fn) {
    for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
      const std::string_view rec = t.Record(r);
      if (engine::dbf::Table::IsDeleted(rec)) continue;
      t.Get(rec, weight_field, v);
      fn(rec, NumberOf(v));
    }
  };
  Exact weight_sum;
  each_row([&](std::string_view rec, const Exact& w) {
    weight_sum += w;
    for (Reported& c : columns) {
      if (c.kind == Reported::Kind::kNumeric) {
        GatherNumber(t, rec, w, c, v);
      } else {
        std::string_view value;
        if (c.raw) {
          value = t.FieldBytes(rec, c.field);
        } else {
          t.Get(rec, c.field, v);
          text = TextOfValue(v);
          value = text;
        }
        if (c.kind == Reported::Kind::kDate) {
          c.dates.Add(value, w);
        } else {
          c.counts.Add(value, w);
        }
      }
    }
  });
  std::vector<Reported*> by_row;
  for (Reported& c : columns) {
    if (!c.tally) continue;
    if (!c.by_row) AddGathered(c);
    if (!c.tally->StartDistribution()) continue;
    if (c.by_row) {
      by_row.push_back(&c);
    } else {
      for (size_t e = 0; e < c.counts.size(); ++e) {
        c.tally->Distribute(c.counts.number(e), c.counts.tally(e));
      }
    }
  }
  if (by_row.empty()) return weight_sum;
  each_row([&](std::string_view rec, const Exact& w) {
    for (Reported* c : by_row) {
      t.Get(rec, c->field, v);
      c->tally->Distribute(NumberOf(v), w);
    }
  });
  return weight_sum;
}

std::vector<std::string> Section(frame::Program& p, const ReportCall& call) {
  const Language l = LanguageOf(call.query.language);
  const bool longitudinal = p.g.gllongitudinal;
  const Catalogue cat = ReadCatalogue(p);
  const QueryState q = ReadQueryState(p, l);

  std::string years;
  if (longitudinal) {
    for (const std::string& y : q.years) years += y + " ";
  } else {
    years = call.year;
  }
  std::vector<std::string> out = TitleLines({.language = l,
                                             .query = call.query.queryname,
                                             .today = call.today,
                                             .unit = q.unit,
                                             .longitudinal = longitudinal,
                                             .years = years,
                                             .restrictions = q.restrictions});
  auto append = [&out](const std::vector<std::string>& lines) {
    out.insert(out.end(), lines.begin(), lines.end());
  };

  engine::WorkArea& rows = p.session.Area(call.query.result);
  uint32_t records = 0;
  engine::dbf::Table& table = rows.table();
  for (uint32_t r = 1; r <= table.RecordCount(); ++r) {
    if (!engine::dbf::Table::IsDeleted(table.Record(r))) ++records;
  }
  if (records == 0) {
    append(NoDataLines(l));
    return out;
  }

  std::string weight_column = "a" + call.weight;
  // By panel, each year has its own weight column.
  if (frame::AnalysisOf(p.g) == frame::AnalysisType::kByPanel) weight_column += "_" + call.year;
  const int weight_field = rows.FieldIndex(weight_column);
  if (weight_field < 0) {
    throw engine::Error(engine::kVariableNotFound,
                        "Variable '" + weight_column + "' is not found in " + call.query.result);
  }

  // Each reported column's block, gathered in one reading of the rows.
  bool processed = false;
  std::vector<Reported> reported;
  const std::vector<ResultColumn> columns = ResultColumns(p, call.query.result);
  for (size_t i = 0; i < columns.size(); ++i) {
    const ResultColumn& column = columns[i];
    // Only chosen variables get a block: the unit's keys and the weight columns are passed over.
    const ColumnVariable found = FindColumnVariable(cat, column.short_name);
    if (found.how != Resolved::kVariable || !found.variable->chosen) continue;
    const Variable& var = *found.variable;
    if (var.theme.starts_with("011") || var.theme.starts_with("012")) continue;
    processed = true;
    Reported::Kind kind;
    const std::string& type = var.type_e;
    if (frame::SameNoCase(type, "character")) {
      kind = Reported::Kind::kCharacter;
    } else if (frame::SameNoCase(type, "date")) {
      kind = Reported::Kind::kDate;
    } else if (frame::SameNoCase(type, "numeric") || frame::SameNoCase(type, "decimal")) {
      kind = Reported::Kind::kNumeric;
    } else {
      continue;
    }
    const bool has_year = column.name.find('_') != std::string::npos;
    BlockContext c{.language = l,
                   .column = column.name,
                   .refyear = has_year ? column.name.substr(column.name.size() -
                                                            std::min<size_t>(4, column.name.size()))
                                       : call.year + (longitudinal ? "L" : ""),
                   .weight = call.weight,
                   .variable = RecordOf(var, l),
                   .codes = CodesOf(cat, var.name, l)};
    const char field_type = table.fields()[i].type;
    Reported r{.kind = kind,
               .field = static_cast<int>(i),
               .raw = kind != Reported::Kind::kNumeric && (field_type == 'C' || field_type == 'D'),
               .context = std::move(c)};
    if (kind == Reported::Kind::kNumeric) r.tally.emplace(r.context);
    reported.push_back(std::move(r));
  }

  const Exact weight_sum = Gather(rows, weight_field, reported);
  append(CountLines(l, records, weight_sum, longitudinal, call.year));
  for (const Reported& r : reported) {
    switch (r.kind) {
      case Reported::Kind::kCharacter:
        append(CharacterBlock(r.context, r.counts));
        break;
      case Reported::Kind::kDate:
        append(DateBlock(r.context, r.dates));
        break;
      case Reported::Kind::kNumeric:
        append(r.tally->Lines());
        break;
    }
  }
  if (!processed) append(IdentifiersNote(l));
  return out;
}

}  // namespace

void WriteUnivariateReport(frame::Program& p, const ReportCall& call) {
  frame::KeepCurrentArea keep(p.session);
  frame::dispmess(p, "I00055", {}, true);
  const std::string report = call.query.File(".UST");
  LineFile lines(p, kLineTable, kReportWidth, call.first ? LineTable::kNew : LineTable::kContinue);
  for (const std::string& text : Section(p, call)) lines.Add(text);
  if (call.last) {
    lines.Export(report);
  } else {
    lines.KeepOpen();
  }
}

void univstatmain(frame::Program& p, std::string_view cWeight, std::string_view cQueryresults,
                  std::string_view cMaxyear, bool lFirstyear, bool lLastyear) {
  OutputQuery query = QueryOnScreen(p);
  query.result = std::string(cQueryresults);
  WriteUnivariateReport(p, {.query = std::move(query),
                            .weight = frame::RTrim(cWeight),
                            .year = frame::RTrim(cMaxyear),
                            .first = lFirstyear,
                            .last = lLastyear,
                            .today = OutputDate(p)});
}

}  // namespace velk::output

#include "output/statistics_report.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/error.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "output/line_file.h"
#include "output/output_date.h"
#include "output/result_columns.h"
#include "output/statistics_blocks.h"
#include "output/statistics_section.h"

namespace velk::output {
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

// A result column's values as texts: text and date fields byte for byte, blanks kept.
std::vector<std::string> TextColumn(engine::WorkArea& a, int field) {
  engine::dbf::Table& t = a.table();
  const char type = t.fields()[static_cast<size_t>(field)].type;
  const bool raw = type == 'C' || type == 'D';
  std::vector<std::string> out;
  out.reserve(t.RecordCount());
  engine::Value v;
  ForEachRecord(a, [&](const std::string& rec) {
    if (raw) {
      out.emplace_back(t.FieldBytes(rec, field));
    } else {
      t.Get(rec, field, v);
      out.push_back(TextOfValue(v));
    }
  });
  return out;
}

// A result column's values as numbers; a null or blank reads as 0.
std::vector<Exact> NumberColumn(engine::WorkArea& a, int field) {
  engine::dbf::Table& t = a.table();
  std::vector<Exact> out;
  out.reserve(t.RecordCount());
  engine::Value v;
  ForEachRecord(a, [&](const std::string& rec) {
    t.Get(rec, field, v);
    Exact e;
    if (v.is_number()) {
      e = Exact::From(v.number());
    } else if (v.is_text()) {
      LeadingNumber(v.text(), e);
    }
    out.push_back(e);
  });
  return out;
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
  ForEachRecord(rows, [&](const std::string&) { ++records; });
  if (records == 0) {
    append(NoDataLines(l));
    return out;
  }

  std::string weight_column = "a" + call.weight;
  if (frame::RTrim(p.g.gcPanel) != "0") weight_column += "_" + call.year;
  const int weight_field = rows.FieldIndex(weight_column);
  if (weight_field < 0) {
    throw engine::Error(engine::kVariableNotFound,
                        "Variable '" + weight_column + "' is not found in " + call.query.result);
  }
  const std::vector<Exact> weights = NumberColumn(rows, weight_field);
  Exact weight_sum;
  for (const Exact& w : weights) weight_sum += w;
  append(CountLines(l, records, weight_sum, longitudinal, call.year));

  bool processed = false;
  const std::vector<ResultColumn> columns = ResultColumns(p, call.query.result);
  for (size_t i = 0; i < columns.size(); ++i) {
    const ResultColumn& column = columns[i];
    // Only chosen variables get a block: the unit's keys and the weight columns are passed over.
    const ColumnVariable found = FindColumnVariable(cat, column.short_name);
    if (found.how != Resolved::kVariable || !found.variable->chosen) continue;
    const Variable& var = *found.variable;
    if (var.theme.starts_with("011") || var.theme.starts_with("012")) continue;
    processed = true;
    const bool has_year = column.name.find('_') != std::string::npos;
    BlockContext c{.language = l,
                   .column = column.name,
                   .refyear = has_year ? column.name.substr(column.name.size() -
                                                            std::min<size_t>(4, column.name.size()))
                                       : call.year + (longitudinal ? "L" : ""),
                   .weight = call.weight,
                   .variable = RecordOf(var, l),
                   .codes = CodesOf(cat, var.name, l)};
    const int field = static_cast<int>(i);
    const std::string& type = var.type_e;
    if (frame::SameNoCase(type, "character")) {
      append(CharacterBlock(c, TextColumn(rows, field), weights));
    } else if (frame::SameNoCase(type, "date")) {
      append(DateBlock(c, TextColumn(rows, field), weights));
    } else if (frame::SameNoCase(type, "numeric") || frame::SameNoCase(type, "decimal")) {
      append(NumericBlock(c, NumberColumn(rows, field), weights));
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
  if (call.first) DeleteOldFile(report);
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

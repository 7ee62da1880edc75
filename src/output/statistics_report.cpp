#include "output/statistics_report.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>

#include "engine/error.h"
#include "frame/guards.h"
#include "frame/line_writers.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "output/line_file.h"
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

struct ChosenVariable {
  VariableRecord record;
  std::string theme;  // ct_code
};

// What the section needs of the catalogue and of the query on screen.
struct Catalogue {
  std::map<std::string, ChosenVariable> chosen;      // by v_name
  std::map<std::string, std::vector<CodeRow>> sets;  // by c_set
  std::string unit;
  std::vector<std::string> years;  // chosen, ascending
  std::vector<Restriction> restrictions;
};

Catalogue ReadCatalogue(frame::Program& p, Language l) {
  const bool en = l == Language::kEnglish;
  Catalogue c;
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  Reader v(vars);
  ForEachRecord(vars, [&](const std::string& rec) {
    if (!v.Logical(rec, "lchosen")) return;
    const std::string name = v.Text(rec, "v_name");
    if (c.chosen.count(name) != 0) return;
    engine::Value length = v.Get(rec, "v_length");
    c.chosen[name] = {.record = {.name = name,
                                 .long_name = v.Text(rec, en ? "v_longe" : "v_longf"),
                                 .type_word = v.Text(rec, en ? "v_typee" : "v_typef"),
                                 .type_english = v.Text(rec, "v_typee"),
                                 .length = length.is_number() ? length.number() : engine::Number(),
                                 .crange = v.Text(rec, "crange")},
                      .theme = v.Text(rec, "ct_code")};
  });
  engine::WorkArea& codes = p.session.Area("tblcdebi");
  Reader k(codes);
  ForEachRecord(codes, [&](const std::string& rec) {
    const std::string set = k.Text(rec, "c_set");
    if (c.chosen.count(set) == 0) return;
    c.sets[set].push_back({.value = TextOfValue(k.Get(rec, "c_value")),
                           .label = k.Text(rec, en ? "c_codevale" : "c_codevalf"),
                           .range = k.Logical(rec, "c_range"),
                           .reserved = k.Text(rec, "c_rsvflg") == "1"});
  });
  engine::WorkArea& units = p.session.Area("tblanaly");
  Reader u(units);
  bool found = false;
  ForEachRecord(units, [&](const std::string& rec) {
    if (found || !u.Logical(rec, "lchosen")) return;
    c.unit = u.Text(rec, en ? "cunitanale" : "cunitanalf");
    found = true;
  });
  engine::WorkArea& years = p.session.Area("tblyear");
  Reader y(years);
  ForEachRecord(years, [&](const std::string& rec) {
    if (y.Logical(rec, "lchosen")) c.years.push_back(y.Text(rec, "cyear"));
  });
  std::sort(c.years.begin(), c.years.end());
  engine::WorkArea& where = p.session.Area("tblwhere");
  Reader w(where);
  ForEachRecord(where, [&](const std::string& rec) {
    c.restrictions.push_back(
        {.and_or = TextOfValue(w.Get(rec, "CAndOr")), .line = w.Text(rec, "cwhereline")});
  });
  return c;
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
  const Language l = call.language;
  const bool longitudinal = p.g.gllongitudinal;
  Catalogue cat = ReadCatalogue(p, l);

  std::string years;
  if (longitudinal) {
    for (const std::string& y : cat.years) years += y + " ";
  } else {
    years = call.year;
  }
  std::vector<std::string> out = TitleLines({.language = l,
                                             .query = call.query_name,
                                             .today = call.today,
                                             .unit = cat.unit,
                                             .longitudinal = longitudinal,
                                             .years = years,
                                             .restrictions = cat.restrictions});
  auto append = [&out](const std::vector<std::string>& lines) {
    out.insert(out.end(), lines.begin(), lines.end());
  };

  engine::WorkArea& rows = p.session.Area(call.results);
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
                        "Variable '" + weight_column + "' is not found in " + call.results);
  }
  const std::vector<Exact> weights = NumberColumn(rows, weight_field);
  Exact weight_sum;
  for (const Exact& w : weights) weight_sum += w;
  append(CountLines(l, records, weight_sum, longitudinal, call.year));

  bool processed = false;
  for (size_t i = 0; i < rows.columns().size(); ++i) {
    const std::string& name = rows.columns()[i].name;
    auto it = cat.chosen.find(ColumnVariable(name));
    if (it == cat.chosen.end()) continue;
    const ChosenVariable& var = it->second;
    if (var.theme.starts_with("011") || var.theme.starts_with("012")) continue;
    processed = true;
    const std::string column = ColumnName(name);
    BlockContext c{
        .language = l,
        .column = column,
        .refyear = HasYearSuffix(name)
                       ? column.substr(column.size() - std::min<size_t>(4, column.size()))
                       : call.year + (longitudinal ? "L" : ""),
        .weight = call.weight,
        .variable = var.record,
        .codes = cat.sets[var.record.name]};
    const int field = static_cast<int>(i);
    const std::string& type = var.record.type_english;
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
  const engine::fs::Path report = call.query_dir / (call.query_name + ".UST");
  const engine::fs::Path table = frame::ToPath(p.g.gcTempdir + std::string(kLineTable) + ".dbf");
  if (call.first || !p.session.IsOpen(kLineTable)) {
    CreateLineTable(p, table, kLineTable, kReportWidth);
    if (call.first) engine::fs::Delete(report);
  }
  for (const std::string& text : Section(p, call)) {
    frame::WRITELINE2(p, text, kLineTable, kReportWidth);
  }
  if (call.last) ExportLineTable(p, kLineTable, report);
}

void univstatmain(frame::Program& p, std::string_view cWeight, std::string_view cQueryresults,
                  std::string_view cMaxyear, bool lFirstyear, bool lLastyear) {
  const engine::fs::Path query = frame::ToPath(p.g.gcquerytbl);
  WriteUnivariateReport(p, {.results = std::string(cQueryresults),
                            .weight = frame::RTrim(cWeight),
                            .year = frame::RTrim(cMaxyear),
                            .first = lFirstyear,
                            .last = lLastyear,
                            .query_name = p.g.gcfnamewithoutpath,
                            .query_dir = query.parent_path(),
                            .language = LanguageOf(p.g.gclanguage),
                            .today = TodayText()});
}

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y/%m/%d", &local);
  return text;
}

}  // namespace velk::output

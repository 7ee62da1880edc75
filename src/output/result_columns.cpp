/*
 * Loads the catalogue tables into memory and matches a result's columns against them by name.
 * ReadCatalogue goes through Rows, which reads each table by record number. WalkColumns then takes
 * the list from ResultColumns, resolves each short name with FindColumnVariable and calls the
 * writer back. The variable pointers handed out point into the Catalogue, so it must outlive them
 * and its variables must not be added to or moved meanwhile.
 */
#include "output/result_columns.h"

#include "engine/value/cp1252.h"
#include "engine/value/value.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::output {
namespace {

// Reads the live rows of a table without moving its work area's pointer.
class Rows {
 public:
  Rows(frame::Program& p, std::string_view alias) : t_(p.session.Area(alias).table()) {}
  template <typename Fn>
  void ForEach(Fn&& fn) {
    // Records count from 1. recno_ is set before fn runs, so the readers below give a row's values
    // only inside the callback.
    for (uint32_t r = 1; r <= t_.RecordCount(); ++r) {
      if (engine::dbf::Table::IsDeleted(t_.Record(r))) continue;
      recno_ = r;
      fn();
    }
  }
  // DBF character fields are padded with blanks to their width; trimming them here lets Find and
  // IsWeight compare with plain equality.
  std::string Text(std::string_view field) {
    engine::Value v = Get(field);
    return v.is_text() ? frame::RTrim(v.text()) : std::string();
  }
  std::string Memo(std::string_view field) {
    engine::Value v = Get(field);
    return v.is_text() ? v.text() : std::string();
  }
  bool Logical(std::string_view field) {
    engine::Value v = Get(field);
    return v.is_logical() && v.logical();
  }
  engine::Value Get(std::string_view field) {
    const int f = t_.FieldIndex(field);
    // A field the table lacks reads as Null, which Text and Memo turn into an empty string and
    // Logical into false.
    if (f < 0) return engine::Value::Null();
    return t_.Get(recno_, f);
  }

 private:
  engine::dbf::Table& t_;
  uint32_t recno_ = 0;
};

// The length code w.d: its integer part and its first decimal digit.
void SplitLength(const engine::Value& v, int& width, int& decimals) {
  // A code of 7.2 splits at the dot into width 7 and decimals 2. Without a dot decimals stays 0,
  // and a value that is no number leaves both at 0.
  width = decimals = 0;
  if (!v.is_number()) return;
  const std::string s = frame::AllTrim(v.number().Format(1));
  const size_t dot = s.find('.');
  width = std::atoi(s.substr(0, dot).c_str());
  if (dot != std::string::npos && dot + 1 < s.size()) decimals = s[dot + 1] - '0';
}

}  // namespace

// Returns a reference to one of its arguments, so both strings must live as long as the result is
// used.
const std::string& InLanguage(std::string_view language, const std::string& e,
                              const std::string& f) {
  return frame::SameNoCase(language, "F") ? f : e;
}

const Variable* Catalogue::Find(std::string_view name) const {
  const std::string want = frame::RTrim(name);
  for (const Variable& v : variables) {
    // When names repeat, the first row in record order wins.
    if (v.name == want) return &v;
  }
  return nullptr;
}

bool Catalogue::IsWeight(std::string_view name) const {
  const std::string want = frame::RTrim(name);
  for (const std::string& w : weights) {
    if (w == want) return true;
  }
  return false;
}

Catalogue ReadCatalogue(frame::Program& p) {
  Catalogue c;
  Rows vars(p, "tblvarbi");
  vars.ForEach([&] {
    Variable v;
    v.name = vars.Text("v_name");
    v.type_e = vars.Text("v_typee");
    v.type_f = vars.Text("v_typef");
    SplitLength(vars.Get("v_length"), v.width, v.decimals);
    v.long_e = vars.Text("v_longe");
    v.long_f = vars.Text("v_longf");
    v.format_e = vars.Text("v_formate");
    v.format_f = vars.Text("v_formatf");
    v.desc_e = vars.Memo("v_desce");
    v.desc_f = vars.Memo("v_descf");
    v.pop_e = vars.Memo("v_pope");
    v.pop_f = vars.Memo("v_popf");
    v.crange = vars.Text("crange");
    v.codeset = vars.Text("c_codeset");
    v.theme = vars.Text("ct_code");
    v.chosen = vars.Logical("lchosen");
    c.variables.push_back(std::move(v));
  });
  Rows weights(p, "tblwgt");
  weights.ForEach([&] { c.weights.push_back(weights.Text("weight")); });
  Rows codes(p, "tblcdebi");
  codes.ForEach([&] {
    c.codes.push_back({.set = codes.Text("c_set"),
                       .value = codes.Text("c_value"),
                       .text_e = codes.Text("c_codevale"),
                       .text_f = codes.Text("c_codevalf"),
                       .range = codes.Logical("c_range"),
                       .rsvflg = codes.Text("c_rsvflg")});
  });
  return c;
}

std::vector<ResultColumn> ResultColumns(frame::Program& p, std::string_view alias) {
  std::vector<ResultColumn> out;
  for (const engine::ColumnInfo& col : p.session.Area(alias).columns()) {
    ResultColumn r;
    r.name = engine::Cp1252Lower(frame::AllTrim(col.name));
    // AGE26_01 gets the name age26_01 and the short name age26. Without a "_", find returns npos
    // and the whole name is kept.
    r.short_name = r.name.substr(0, r.name.find('_'));
    r.type = col.type;
    r.width = col.width;
    r.decimals = col.decimals;
    out.push_back(std::move(r));
  }
  return out;
}

ColumnVariable FindColumnVariable(const Catalogue& catalogue, std::string_view short_name) {
  ColumnVariable out;
  out.name = std::string(short_name);
  // The exact match comes first, so a variable that itself begins with "a", such as age26, is not
  // taken for a weight.
  if (const Variable* v = catalogue.Find(short_name)) {
    out.how = Resolved::kVariable;
    out.variable = v;
    return out;
  }
  if (short_name.empty() || (short_name[0] != 'a' && short_name[0] != 'A')) return out;
  const std::string rest(short_name.substr(1));
  if (!catalogue.IsWeight(rest)) {
    out.how = Resolved::kNotAWeight;
    return out;
  }
  out.name = rest;
  out.variable = catalogue.Find(rest);
  out.how = out.variable != nullptr ? Resolved::kWeight : Resolved::kWeightMissing;
  return out;
}

void WalkColumns(frame::Program& p, const Catalogue& catalogue, std::string_view alias,
                 bool merge_neighbours, const ColumnVisit& found, const ColumnVisit& failed) {
  std::string previous;
  for (const ResultColumn& col : ResultColumns(p, alias)) {
    if (merge_neighbours && col.short_name == previous) continue;
    // Only neighbours merge: the short names age, age, sex, age give three visits, and the first
    // column of a run stands for the rest of it.
    previous = col.short_name;
    const ColumnVariable v = FindColumnVariable(catalogue, col.short_name);
    if (v.variable == nullptr) {
      failed(col, v);
      return;
    }
    found(col, v);
  }
}

}  // namespace velk::output

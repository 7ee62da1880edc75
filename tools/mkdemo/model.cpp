#include "tools/mkdemo/model.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/fs/fs.h"
#include "engine/value/cp1252.h"
#include "tools/mkcatalogue/source.h"

namespace velk::tools::demo {
namespace {

namespace fs = std::filesystem;
namespace dbf = engine::dbf;
using Row = std::map<std::string, std::string>;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::vector<Row> ReadCompiled(const fs::path& file) {
  std::vector<Row> rows;
  auto t = dbf::Table::Open(file, dbf::OpenMode::kReadOnly);
  const auto& fields = t->fields();
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    std::string_view rec = t->Record(r);
    if (dbf::Table::IsDeleted(rec)) continue;
    Row row;
    for (size_t i = 0; i < fields.size(); ++i) {
      engine::Value v;
      t->Get(rec, static_cast<int>(i), v);
      std::string text;
      if (v.is_text()) {
        text = Trim(engine::Cp1252ToUtf8(v.text()));
      } else if (v.is_number()) {
        text = v.number().Format(fields[i].decimals);
      } else if (v.is_logical()) {
        text = v.logical() ? "T" : "F";
      }
      row[Lower(fields[i].name)] = std::move(text);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Row> ReadSource(const fs::path& file) {
  auto t = catalogue::ReadTableSource(file);
  std::vector<Row> rows;
  for (const auto& values : t.rows) {
    Row row;
    for (size_t i = 0; i < t.fields.size(); ++i) row[Lower(t.fields[i].name)] = values[i];
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Row> ReadRows(const fs::path& dir, bool compiled, const std::string& table) {
  fs::path p = engine::fs::Resolve(dir / (table + (compiled ? ".dbf" : ".csv")));
  if (!fs::exists(p)) throw ModelError("the catalogue has no " + p.string());
  return compiled ? ReadCompiled(p) : ReadSource(p);
}

const std::string& Need(const Row& r, const std::string& field, const std::string& table) {
  auto it = r.find(field);
  if (it == r.end()) throw ModelError(table + " has no field " + field);
  return it->second;
}

// A number text scaled by `decimals`: "9999.99" with 2 gives 999999.
bool ParseScaled(std::string_view text, int decimals, int64_t& out) {
  bool neg = text.starts_with('-');
  if (neg) text.remove_prefix(1);
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() || whole.size() > 15) return false;
  int64_t v = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  for (int i = 0; i < decimals; ++i) {
    char c = static_cast<size_t>(i) < frac.size() ? frac[static_cast<size_t>(i)] : '0';
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  for (size_t i = static_cast<size_t>(decimals); i < frac.size(); ++i) {
    if (frac[i] != '0') return false;
  }
  out = neg ? -v : v;
  return true;
}

VarType TypeOf(const std::string& word, const std::string& where) {
  if (word == "Character") return VarType::kCharacter;
  if (word == "Date") return VarType::kDate;
  if (word == "Text") return VarType::kText;
  if (word == "Numeric") return VarType::kNumeric;
  if (word == "Decimal") return VarType::kDecimal;
  throw ModelError(where + ": unknown type word '" + word + "'");
}

}  // namespace

const Variable* Model::FindVariable(const std::string& name) const {
  for (const auto& v : variables) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

const SurveyTable* Model::FindTable(const std::string& name) const {
  for (const auto& t : tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

Model LoadModel(const fs::path& dir) {
  bool compiled = engine::fs::FileExists(engine::fs::Resolve(dir / "tbltable.dbf"));
  if (!compiled && !fs::exists(dir / "tbltable.csv")) {
    throw ModelError(dir.string() + " is neither a program directory nor the catalogue sources");
  }
  Model m;
  std::map<std::string, std::vector<Code>> pending;  // by code set, numbers parsed later
  auto varbi = ReadRows(dir, compiled, "tblvarbi");
  auto cdebi = ReadRows(dir, compiled, "tblcdebi");
  for (const Row& r : cdebi) {
    Code c;
    c.text = Need(r, "c_value", "tblcdebi");
    c.range = Need(r, "c_range", "tblcdebi") == "T";
    c.reserved = Need(r, "c_rsvflg", "tblcdebi") == "1";
    pending[Need(r, "c_set", "tblcdebi")].push_back(std::move(c));
  }
  m.variables.reserve(varbi.size());
  for (const Row& r : varbi) {
    Variable v;
    v.name = Need(r, "v_name", "tblvarbi");
    const std::string where = "tblvarbi " + v.name;
    v.type = TypeOf(Need(r, "v_typee", "tblvarbi"), where);
    const std::string& len = Need(r, "v_length", "tblvarbi");
    size_t point = len.find('.');
    try {
      v.width = std::stoi(len.substr(0, point));
      if (point != std::string::npos && point + 1 < len.size()) {
        v.decimals = len[point + 1] - '0';
      }
    } catch (const std::exception&) {
      throw ModelError(where + ": length code '" + len + "' is not w or w.d");
    }
    if (v.type != VarType::kDecimal) v.decimals = 0;
    if (v.width <= 0 || v.width > 254 || v.decimals < 0 || v.decimals > 9) {
      throw ModelError(where + ": length code '" + len + "' is not w or w.d");
    }
    v.table = Need(r, "r_entity", "tblvarbi");
    const std::string& range = Need(r, "crange", "tblvarbi");
    if (!range.empty() && v.IsNumber()) {
      size_t colon = range.find(':');
      if (colon == std::string::npos ||
          !ParseScaled(range.substr(0, colon), v.decimals, v.range_low) ||
          !ParseScaled(range.substr(colon + 1), v.decimals, v.range_high)) {
        throw ModelError(where + ": range '" + range + "' is not lower:upper");
      }
      v.has_range = true;
    }
    const std::string& set = Need(r, "c_codeset", "tblvarbi");
    if (!set.empty()) {
      auto it = pending.find(set);
      if (it == pending.end()) throw ModelError(where + ": code set " + set + " has no rows");
      v.codes = it->second;
      for (Code& c : v.codes) {
        if (v.type == VarType::kCharacter || v.type == VarType::kText) continue;
        size_t colon = c.text.find(':');
        bool ok = c.range ? colon != std::string::npos &&
                                ParseScaled(c.text.substr(0, colon), v.decimals, c.low) &&
                                ParseScaled(c.text.substr(colon + 1), v.decimals, c.high)
                          : ParseScaled(c.text, v.decimals, c.low);
        if (!c.range) c.high = c.low;
        if (!ok) throw ModelError(where + ": code '" + c.text + "' is not a number");
      }
    }
    m.variables.push_back(std::move(v));
  }
  for (const Row& r : ReadRows(dir, compiled, "tblwgt"))
    m.weights.push_back(Need(r, "weight", "tblwgt"));
  for (const Row& r : ReadRows(dir, compiled, "tbltable")) {
    SurveyTable t;
    t.name = Need(r, "tablename", "tbltable");
    if (t.name.empty()) continue;
    t.islong = Need(r, "islong", "tbltable") == "T";
    t.parent = Need(r, "parent", "tbltable");
    for (const char* k : {"chldkey1", "chldkey2", "chldkey3"}) {
      if (const std::string& v = Need(r, k, "tbltable"); !v.empty()) t.child_keys.push_back(v);
    }
    for (const char* k : {"parkey1", "parkey2", "parkey3"}) {
      if (const std::string& v = Need(r, k, "tbltable"); !v.empty()) t.parent_keys.push_back(v);
    }
    t.uniqueid = Need(r, "uniqueid", "tbltable");
    t.e_num = std::stoi("0" + Need(r, "e_num", "tbltable"));
    std::vector<std::string> names = t.child_keys;
    if (!t.uniqueid.empty()) names.push_back(t.uniqueid);
    for (const auto& v : m.variables) {
      if (v.table == t.name && v.name != "year") names.push_back(v.name);
    }
    for (const std::string& n : names) {
      const Variable* v = m.FindVariable(n);
      if (v == nullptr)
        throw ModelError("tbltable " + t.name + ": key " + n + " has no dictionary row");
      if (std::find(t.fields.begin(), t.fields.end(), v) == t.fields.end()) t.fields.push_back(v);
    }
    if (t.fields.size() > 254) throw ModelError(t.name + " would have more than 254 fields");
    m.tables.push_back(std::move(t));
  }
  return m;
}

}  // namespace velk::tools::demo

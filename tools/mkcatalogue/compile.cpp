#include "tools/mkcatalogue/compile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "engine/container/database.h"
#include "engine/error.h"
#include "engine/fs/fs.h"
#include "engine/session/session.h"
#include "engine/value/cp1252.h"
#include "engine/value/number.h"
#include "engine/value/value.h"
#include "tools/mkcatalogue/bitmap.h"
#include "tools/mkcatalogue/source.h"

namespace velk::tools::catalogue {
namespace {

namespace fs = std::filesystem;
namespace dbf = engine::dbf;
using engine::Number;
using engine::Value;

bool IsToken(std::string_view v) {
  if (v.size() < 5 || !v.starts_with("{{") || !v.ends_with("}}")) return false;
  return std::all_of(v.begin() + 2, v.end() - 2, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Where a value sits, for messages: "tbltrans row 57 (line 58) field valuee".
struct Place {
  const TableSource* table;
  size_t row;
  size_t field;
  std::string Text() const {
    return table->name + " row " + std::to_string(row + 1) + " (line " +
           std::to_string(table->lines[row]) + ") field " + table->fields[field].name;
  }
};

std::string ToCrLf(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (s[i] == '\n') out += '\r';
    out += s[i];
  }
  return out;
}

// A memo named by `@file:` must lie inside the catalogue folder.
std::string MemoFile(const fs::path& root, std::string_view rel, const Place& at) {
  fs::path p = fs::path(std::string(rel)).lexically_normal();
  if (rel.empty() || p.is_absolute() || p.has_root_name() || (!p.empty() && *p.begin() == "..")) {
    throw CompileError(at.Text() + ": memo file '" + std::string(rel) +
                       "' must be a path inside the catalogue folder");
  }
  std::string text = ReadFile(root / p);
  if (text.ends_with("\r\n")) {
    text.resize(text.size() - 2);
  } else if (text.ends_with("\n")) {
    text.pop_back();
  }
  return text;
}

std::string Cp1252(std::string_view utf8, const Place& at) {
  auto bytes = engine::Utf8ToCp1252(utf8);
  if (!bytes) {
    throw CompileError(at.Text() + ": text is not valid UTF-8 or holds a character Windows-1252 " +
                       "cannot hold: '" + std::string(utf8) + "'");
  }
  return *bytes;
}

// The value to store, or nullopt to leave the field blank as a blank record holds it.
std::optional<Value> Convert(std::string_view text, const FieldDecl& f, const fs::path& root,
                             const Place& at) {
  auto fail = [&](const std::string& why) { return CompileError(at.Text() + ": " + why); };
  if (f.type != 'M' && text.find_first_of("\r\n") != std::string_view::npos) {
    throw fail("line break outside a memo field");
  }
  if (text.empty() && f.nullable) return Value::Null();
  switch (f.type) {
    case 'C': {
      std::string bytes = Cp1252(text, at);
      if (bytes.size() > static_cast<size_t>(f.width)) {
        throw fail("'" + std::string(text) + "' is " + std::to_string(bytes.size()) +
                   " bytes and does not fit C(" + std::to_string(f.width) + ")");
      }
      return Value::Text(std::move(bytes));
    }
    case 'N': {
      if (text.empty()) return std::nullopt;
      std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
      size_t point = digits.find('.');
      std::string_view whole = digits.substr(0, point);
      std::string_view frac = point == std::string_view::npos ? "" : digits.substr(point + 1);
      auto all_digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
      };
      auto n = Number::Parse(text);
      if (whole.empty() || !all_digits(whole) || !all_digits(frac) ||
          (point != std::string_view::npos && frac.empty()) || !n) {
        throw fail("'" + std::string(text) + "' is not a number");
      }
      if (frac.size() > static_cast<size_t>(f.decimals)) {
        throw fail("'" + std::string(text) + "' has more than " + std::to_string(f.decimals) +
                   " decimals");
      }
      if (n->Format(f.decimals).size() > static_cast<size_t>(f.width)) {
        throw fail("'" + std::string(text) + "' does not fit N(" + std::to_string(f.width) + "," +
                   std::to_string(f.decimals) + ")");
      }
      return Value::Num(*n);
    }
    case 'L':
      if (text == "T") return Value::Logical(true);
      if (text == "F") return Value::Logical(false);
      throw fail("logical '" + std::string(text) + "' is not T or F");
    case 'D': {
      if (text.empty()) return std::nullopt;
      engine::Date d;
      if (text.size() != 8 || !engine::DateFromText(text, d) || d.blank()) {
        throw fail("date '" + std::string(text) + "' is not a valid yyyymmdd");
      }
      return Value::Day(d);
    }
    case 'M': {
      std::string content(text);
      if (text.starts_with("@file:")) content = MemoFile(root, text.substr(6), at);
      if (content.empty()) return std::nullopt;
      return Value::Text(Cp1252(ToCrLf(content), at));
    }
    case 'I': {
      auto n = Number::Parse(text);
      bool whole = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos &&
                   text.find('-', 1) == std::string_view::npos;
      if (!whole || !n || n->ToDouble() < -2147483648.0 || n->ToDouble() > 2147483647.0) {
        throw fail("'" + std::string(text) + "' is not a whole number of 4 bytes");
      }
      return Value::Num(*n);
    }
  }
  throw fail("unknown type");
}

dbf::FieldSpec SpecOf(const FieldDecl& f) {
  dbf::FieldSpec s{.name = f.name,
                   .type = f.type,
                   .width = f.width,
                   .decimals = f.decimals,
                   .nullable = f.nullable};
  return s;
}

std::vector<fs::path> Sources(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> out;
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Empties the program directory except `queries/`.
void PrepareOut(const fs::path& out) {
  if (fs::exists(out)) {
    if (!fs::is_directory(out)) throw CompileError(out.string() + " is not a directory");
    bool empty = fs::directory_iterator(out) == fs::directory_iterator();
    if (!empty && !engine::fs::FileExists(out / "systemdb.dbc")) {
      throw CompileError(out.string() +
                         " is not empty and holds no systemdb.dbc: not a program directory, left "
                         "as it is");
    }
    std::vector<fs::path> doomed;
    for (const auto& e : fs::directory_iterator(out)) {
      if (engine::fs::EqualsNoCase(e.path().filename().string(), "queries") && e.is_directory()) {
        continue;
      }
      doomed.push_back(e.path());
    }
    for (const auto& p : doomed) fs::remove_all(p);
  }
  fs::create_directories(out);
}

class Compiler {
 public:
  explicit Compiler(const CompileOptions& o) : o_(o) {
    tokens_["DATADIR"] = o.data_dir.empty() ? "" : DataDirText(o.data_dir);
    tokens_["VERSION"] = o.version;
    tokens_["BUILDDATE"] = o.build_date;
  }

  CompileSummary Run() {
    const fs::path sysdir = o_.source / "systemdb";
    auto system_tables = Sources(sysdir, ".csv");
    auto free_tables = Sources(o_.source, ".csv");
    if (free_tables.empty() || system_tables.empty()) {
      throw CompileError(o_.source.string() +
                         " holds no catalogue sources (*.csv, systemdb/*.csv)");
    }
    // Every source is read and checked before the program directory is touched.
    std::vector<TableSource> sys, free;
    for (const auto& p : system_tables) sys.push_back(ReadTableSource(p));
    for (const auto& p : free_tables) free.push_back(ReadTableSource(p));
    std::vector<std::vector<std::vector<std::optional<Value>>>> sys_values, free_values;
    for (const auto& t : sys) sys_values.push_back(Values(t, true));
    for (const auto& t : free) free_values.push_back(Values(t, false));
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const auto& p : Sources(o_.source / "bmp", ".txt")) {
      pictures.emplace_back(p.stem().string(), EncodeBmp(ParsePicture(ReadFile(p), p.string())));
    }

    PrepareOut(o_.out);
    fs::create_directories(o_.out / "queries" / "temp");
    fs::create_directories(o_.out / "bmp");
    if (!engine::fs::FileExists(o_.out / "queries" / "queries.dbc")) {
      engine::container::Database::Create(o_.out / "queries" / "queries.dbc").reset();
    }

    engine::Session session;
    session.set_default_dir(o_.out);
    engine::container::Database& db = session.CreateDatabase("systemdb");
    for (size_t i = 0; i < sys.size(); ++i) Write(session, sys[i], sys_values[i], &db);
    for (size_t i = 0; i < free.size(); ++i) Write(session, free[i], free_values[i], nullptr);
    session.CloseAll();
    session.CloseDatabase("systemdb");

    for (const auto& [name, bytes] : pictures) {
      std::ofstream f(o_.out / "bmp" / (name + ".bmp"), std::ios::binary | std::ios::trunc);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!f) throw CompileError("cannot write bmp/" + name + ".bmp");
      ++summary_.pictures;
    }
    return summary_;
  }

 private:
  std::vector<std::vector<std::optional<Value>>> Values(const TableSource& t, bool in_database) {
    for (size_t i = 0; i < t.fields.size(); ++i) {
      const FieldDecl& f = t.fields[i];
      if (!in_database && f.name.size() > 10) {
        throw CompileError(t.name + " field " + f.name +
                           ": a free table's field names have at most 10 characters");
      }
      if (!in_database && !f.default_expr.empty()) {
        throw CompileError(t.name + " field " + f.name +
                           ": only tables of the systemdb container take column defaults");
      }
    }
    std::vector<std::vector<std::optional<Value>>> rows;
    for (size_t r = 0; r < t.rows.size(); ++r) {
      std::vector<std::optional<Value>> values;
      for (size_t i = 0; i < t.fields.size(); ++i) {
        Place at{&t, r, i};
        std::string text = t.rows[r][i];
        if (IsToken(text)) {
          auto it = tokens_.find(text.substr(2, text.size() - 4));
          if (it == tokens_.end()) throw CompileError(at.Text() + ": unknown placeholder " + text);
          text = it->second;
        }
        values.push_back(Convert(text, t.fields[i], o_.source, at));
      }
      rows.push_back(std::move(values));
    }
    return rows;
  }

  void Write(engine::Session& session, const TableSource& t,
             const std::vector<std::vector<std::optional<Value>>>& rows,
             engine::container::Database* db) {
    std::vector<dbf::FieldSpec> specs;
    std::vector<std::string> defaults;
    for (const FieldDecl& f : t.fields) {
      specs.push_back(SpecOf(f));
      defaults.push_back(f.default_expr);
    }
    auto tags = ReadTags(t.path);
    try {
      engine::WorkArea& wa = db != nullptr ? session.CreateTable(t.name, specs, defaults, db)
                                           : session.CreateTable(t.name, specs);
      for (const auto& row : rows) {
        wa.AppendBlank();
        for (size_t i = 0; i < row.size(); ++i) {
          if (row[i]) wa.Replace(static_cast<int>(i), *row[i]);
        }
      }
      for (const TagDecl& tag : tags) {
        wa.IndexOn(tag.key, tag.name, tag.descending, tag.for_expr, true);
        ++summary_.tags;
      }
      session.Close(wa.alias());
    } catch (const engine::Error& e) {
      throw CompileError(t.name + ": " + e.what());
    }
    ++summary_.tables;
    summary_.rows += static_cast<int>(rows.size());
  }

  const CompileOptions& o_;
  std::map<std::string, std::string> tokens_;
  CompileSummary summary_;
};

}  // namespace

std::string DataDirText(const fs::path& dir) {
  std::string s = fs::absolute(dir).lexically_normal().string();
  if (s.empty() || s.back() != fs::path::preferred_separator) s += fs::path::preferred_separator;
  return s;
}

CompileSummary CompileCatalogue(const CompileOptions& options) { return Compiler(options).Run(); }

}  // namespace velk::tools::catalogue

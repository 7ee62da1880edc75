// Runs the interpreter's script files, tests/scripts/*.txt. A file holds cases:
//
//   (lines before the first case run before every case of the file)
//   === name of the case
//   > a command, run with command::Execute (one blank after > is dropped)
//   @rows alias            the lines after it, up to the next line starting > @ = or -, are
//   v1 | v2 | .NULL.       records appended to that work area (a leading * marks one deleted)
//   @db name               creates a database container and makes it current
//   @use file [alias]      opens a table;  @close alias;  @select alias;  @go alias n
//   @index alias tag expr  builds an index tag and makes it the order
//   @relate parent child expr
//   @mkdir dir             creates a directory below the case's directory
//   @blank [alias]         appends a blank record (the column defaults) to it or the current one
//   @var name value        a program variable (a number when it reads as one, else a text)
//   @exact off             prefix comparison of texts (the runner starts in whole-value mode)
//   @dump alias            the table whose rows the case expects (default: the one the last
//                          command left current)
//   ----
//   name C(8) | year N(4)  the expected structure and rows (deleted ones with a leading *), or
//   error N text           the error the last command raises: its number and part of its message
//
// `<T>` in any line is the case's own temporary directory, ending in a separator; the session's
// default directory is that directory.
//
// Every SELECT runs twice: first without the fast paths into a table of its own (GeneralRows),
// then as the program runs it. Both runs must fail with the same error or write the same fields
// and the same record bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/command/command.h"
#include "engine/dbf/copy.h"
#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::command {
namespace {

struct Case {
  std::string file;
  std::string name;
  int line = 0;
  std::vector<std::string> setup;
  std::vector<std::string> body;
  std::vector<std::string> expected;
};

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(Trim(cur));
  return out;
}

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  const std::filesystem::path dir = std::filesystem::path(VELK_SOURCE_DIR) / "tests" / "scripts";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".txt") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f);
    std::string line;
    std::vector<std::string> setup;
    Case* c = nullptr;
    bool in_expected = false;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("===", 0) == 0) {
        cases.push_back({f.stem().string(), Trim(line.substr(3)), n, setup, {}, {}});
        c = &cases.back();
        in_expected = false;
        continue;
      }
      if (line.rfind("#", 0) == 0) continue;
      if (c == nullptr) {
        if (!Trim(line).empty()) setup.push_back(line);
        continue;
      }
      if (line == "----") {
        in_expected = true;
        continue;
      }
      if (in_expected) {
        if (!Trim(line).empty()) c->expected.push_back(Trim(line));
      } else if (!Trim(line).empty()) {
        c->body.push_back(line);
      }
    }
  }
  return cases;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
    s.replace(p, from.size(), to);
  }
  return s;
}

std::string TypeText(const ColumnInfo& c) {
  switch (c.type) {
    case 'C':
      return "C(" + std::to_string(c.width) + ")";
    case 'N':
    case 'F':
      return std::string(1, c.type) + "(" + std::to_string(c.width) +
             (c.decimals > 0 ? "," + std::to_string(c.decimals) : "") + ")";
    default:
      return std::string(1, c.type);
  }
}

std::string Show(const Value& v, const ColumnInfo& c) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return ".NULL.";
    case Value::Kind::Text:
      return Trim(v.text());
    case Value::Kind::Number:
      return v.number().Format(c.decimals);
    case Value::Kind::Logical:
      return v.logical() ? ".T." : ".F.";
    case Value::Kind::Date:
      return v.date().blank() ? "{}" : DateToText(v.date());
    default:
      return v.Debug();
  }
}

std::vector<std::string> Dump(WorkArea& a) {
  std::vector<std::string> out;
  std::string head;
  for (const ColumnInfo& c : a.columns()) {
    head += (head.empty() ? "" : " | ") + c.name + " " + TypeText(c);
  }
  out.push_back(head);
  dbf::Table& t = a.table();
  Value v;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    std::string_view rec = t.Record(r);
    std::string line = dbf::Table::IsDeleted(rec) ? "* " : "";
    for (size_t f = 0; f < a.columns().size(); ++f) {
      t.Get(t.Record(r), static_cast<int>(f), v);
      line += (f == 0 ? "" : " | ") + Show(v, a.columns()[f]);
    }
    out.push_back(Trim(line));
  }
  return out;
}

bool IsSelect(std::string_view command) {
  size_t i = 0;
  while (i < command.size() && command[i] == ' ') ++i;
  std::string verb;
  while (i < command.size() && std::isalpha(static_cast<unsigned char>(command[i]))) {
    verb += static_cast<char>(std::toupper(static_cast<unsigned char>(command[i++])));
  }
  return verb.size() >= 4 && std::string_view("SELECT").starts_with(verb);
}

Value Parse(const std::string& text, const ColumnInfo& c) {
  if (text == ".NULL.") return Value::Null();
  switch (c.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
      return Value::Num(*Number::Parse(text));
    case 'L':
      return Value::Logical(text == ".T." || text == "T");
    case 'D': {
      Date d;
      DateFromText(text, d);
      return Value::Day(d);
    }
    default:
      return Value::Text(text);
  }
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << ": " << c.name; }

class ScriptTest : public testing::TestWithParam<Case> {};

TEST_P(ScriptTest, Runs) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.file + ".txt:" + std::to_string(c.line) + " " + c.name);
  test::TempDir dir;
  const std::string t = dir.path().string() + "/";
  Session session;
  session.set_default_dir(dir.path());
  session.set_exact(true);
  std::map<std::string, Value> vars;
  session.set_variables([&](std::string_view name, Value& out) {
    std::string n(name);
    for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto it = vars.find(n);
    if (it == vars.end()) return false;
    out = it->second;
    return true;
  });

  std::vector<std::string> lines = c.setup;
  lines.insert(lines.end(), c.body.begin(), c.body.end());
  std::string dump_alias;
  std::string last_alias;
  std::optional<Error> error;
  WorkArea* rows_into = nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Replace(lines[i], "<T>", t);
    const bool last = i + 1 == lines.size();
    if (line.rfind(">", 0) == 0) {
      rows_into = nullptr;
      error.reset();
      const std::string command = line.substr(line.size() > 1 && line[1] == ' ' ? 2 : 1);
      std::optional<std::vector<std::string>> general_rows;
      int general_error = 0;
      if (IsSelect(command)) {
        try {
          general_rows = GeneralRows(session, command);
        } catch (const Error& e) {
          general_error = e.code();
        }
      }
      try {
        last_alias = Execute(session, command).alias;
        if (general_rows) {
          EXPECT_EQ(RecordBytes(session.Area(last_alias).table()), *general_rows)
              << "the fast paths changed the rows of " << command;
        }
      } catch (const Error& e) {
        if (!last) FAIL() << "command failed: " << line << "\n  " << e.code() << " " << e.what();
        error = e;
      }
      if (IsSelect(command)) {
        EXPECT_EQ(error ? error->code() : 0, general_error)
            << "the general run and the fast one of " << command << " end differently";
      }
      continue;
    }
    if (line.rfind("@", 0) != 0) {
      ASSERT_NE(rows_into, nullptr) << "a row outside @rows: " << line;
      std::string l = Trim(line);
      const bool deleted = l.rfind("* ", 0) == 0;
      if (deleted) l = l.substr(2);
      std::vector<std::string> parts = Split(l, '|');
      std::vector<Value> values;
      for (size_t k = 0; k < parts.size() && k < rows_into->columns().size(); ++k) {
        values.push_back(Parse(parts[k], rows_into->columns()[k]));
      }
      rows_into->Append(values);
      if (deleted) rows_into->Delete();
      continue;
    }
    std::istringstream in(line.substr(1));
    std::string verb, a, b;
    in >> verb >> a;
    rows_into = nullptr;
    if (verb == "rows") {
      rows_into = &session.Area(a);
    } else if (verb == "db") {
      session.CreateDatabase(a);
    } else if (verb == "use") {
      in >> b;
      session.Use(a, {.alias = b});
    } else if (verb == "close") {
      session.Close(a);
    } else if (verb == "select") {
      session.Select(a);
    } else if (verb == "go") {
      in >> b;
      session.Area(a).Go(static_cast<uint32_t>(std::stoul(b)));
    } else if (verb == "index") {
      in >> b;
      std::string rest;
      std::getline(in, rest);
      session.Area(a).IndexOn(Trim(rest), b);
      session.Area(a).SetOrder(b);
    } else if (verb == "relate") {
      in >> b;
      std::string rest;
      std::getline(in, rest);
      session.Area(a).SetRelation(Trim(rest), session.Area(b));
    } else if (verb == "var") {
      std::string rest;
      std::getline(in, rest);
      rest = Trim(rest);
      auto num = Number::Parse(rest);
      for (char& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      vars[a] = num && !rest.empty() ? Value::Num(*num) : Value::Text(rest);
    } else if (verb == "mkdir") {
      std::string rest;
      std::getline(in, rest);
      std::filesystem::create_directories(dir.path() / (a + rest));
    } else if (verb == "blank") {
      (a.empty() ? *session.current() : session.Area(a)).AppendBlank();
    } else if (verb == "exact") {
      session.set_exact(a != "off");
    } else if (verb == "dump") {
      dump_alias = a;
    } else {
      FAIL() << "unknown directive " << line;
    }
  }

  ASSERT_FALSE(c.expected.empty()) << "the case expects nothing";
  if (c.expected[0].rfind("error ", 0) == 0) {
    ASSERT_TRUE(error.has_value()) << "the last command did not fail";
    std::istringstream in(c.expected[0].substr(6));
    int code = 0;
    in >> code;
    std::string part;
    std::getline(in, part);
    part = Trim(part);
    EXPECT_EQ(error->code(), code) << error->what();
    EXPECT_NE(std::string(error->what()).find(part), std::string::npos)
        << "message: " << error->what() << "\nexpected to hold: " << part;
    return;
  }
  if (error) FAIL() << "the last command failed: " << error->code() << " " << error->what();
  WorkArea& shown = session.Area(dump_alias.empty() ? last_alias : dump_alias);
  std::vector<std::string> want;
  for (const std::string& l : c.expected) want.push_back(Replace(l, "<T>", t));
  EXPECT_EQ(Dump(shown), want);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string n = info.param.file + "_" + std::to_string(info.index) + "_";
  for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTest, testing::ValuesIn(LoadCases()), CaseName);

}  // namespace
}  // namespace velk::engine::command

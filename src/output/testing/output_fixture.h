#pragma once
// The writers' test fixture: the shipped catalogue (a program directory built by mkcatalogue) with
// a few hand-made variables added, and result tables made with the engine in the query directory.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "definition/testing/demo.h"
#include "engine/value/number.h"
#include "frame/text.h"
#include "output/writers.h"

namespace velk::output::testing {

// A column of a hand-made result: name, type letter, width, decimals.
struct Col {
  std::string name;
  char type = 'C';
  int width = 1;
  int decimals = 0;
};

// Texts of the rows: numbers as their text.
using Row = std::vector<std::string>;

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OutputFixture {
 public:
  explicit OutputFixture(std::string language = "E")
      : demo(definition::testing::DemoOptions{.language = language}) {
    demo.Start();
    // The files are stamped with the program's clock: 2024/03/05, at noon local time.
    std::tm when{};
    when.tm_year = 124, when.tm_mon = 2, when.tm_mday = 5, when.tm_hour = 12, when.tm_isdst = -1;
    demo.p->clock.Fix(std::mktime(&when));
    query.result = "q1";
    query.querydir = demo.p->g.gcQuerydir;
    query.queryname = "q1";
    query.language = std::move(language);
    AddHandMadeVariables();
    demo.screen.Clear();
  }

  frame::Program& p() { return *demo.p; }

  // Creates the result table q1 in the query directory (open under "q1") with these rows.
  void MakeResult(const std::vector<Col>& cols, const std::vector<Row>& rows) {
    std::vector<engine::dbf::FieldSpec> specs;
    for (const Col& c : cols) {
      specs.push_back({.name = c.name, .type = c.type, .width = c.width, .decimals = c.decimals});
    }
    engine::WorkArea& a = p().session.CreateTableFile(ResultPath(), specs);
    for (const Row& r : rows) {
      std::vector<engine::Value> values;
      for (size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].type == 'N') {
          values.push_back(engine::Value::Num(*engine::Number::Parse(r[i])));
        } else {
          values.push_back(engine::Value::Text(r[i]));
        }
      }
      a.Append(values);
    }
  }

  // The cross-sectional result of the golden files: keys, the weight, variables of every type and
  // the hand-made ones.
  void MakeCrossSection() {
    MakeResult(
        {{"year", 'N', 4},
         {"personid", 'C', 8},
         {"aicswt26", 'N', 10, 4},
         {"sex26", 'C', 1},
         {"age26", 'N', 3},
         {"intvdt99", 'C', 8},
         {"hrwge29", 'N', 7, 2},
         {"occtx29", 'C', 30},
         {"zquote", 'C', 3},
         {"zlong", 'C', 4},
         {"znum", 'N', 2}},
        {{"1999", "00000101", "123.4567", "1", "42", "19990315", "15.25",
          "Baker, \"head\" of shift", "A", "x", "1"},
         {"1999", "00000102", "9.5", "2", "999", "99999999", "9999.99", "99", "B", "yz", "99"}});
  }

  // A longitudinal result by years: a variable over two years and the weight column.
  void MakeLongitudinal() {
    MakeResult({{"personid", 'C', 8},
                {"ailgwt26", 'N', 10, 4},
                {"sex26", 'C', 1},
                {"age26_2000", 'N', 3},
                {"age26_2001", 'N', 3}},
               {{"00000101", "1.5", "1", "41", "42"}, {"00000102", "20.25", "2", "7", "999"}});
  }

  std::string ResultPath() { return frame::ToPath(query.querydir + "q1.dbf").string(); }
  std::string File(std::string_view ext) { return frame::ToPath(query.File(ext)).string(); }
  std::string programdir_text() { return demo.programdir.string(); }

  // The result's rows as the text data file holds them (the result exported as fixed-width text).
  std::filesystem::path WriteDat() {
    const std::filesystem::path dat = File(".DAT");
    p().session.Area("q1").CopyToText(dat);
    return dat;
  }

  void WriteAll() {
    writetosasfile(p(), query);
    writelabels(p(), query);
    writecodeset(p(), query);
    writedictionary(p(), query);
  }

  definition::testing::DemoProgram demo;
  OutputQuery query;

 private:
  void AddVariable(const std::vector<std::pair<std::string, engine::Value>>& fields) {
    engine::WorkArea& v = p().session.Area("tblvarbi");
    v.AppendBlank();
    for (const auto& [name, value] : fields) v.Replace(name, value);
  }
  void AddCode(std::string set, std::string value, std::string text, bool range = false,
               std::string rsv = "0") {
    engine::WorkArea& c = p().session.Area("tblcdebi");
    c.AppendBlank();
    c.Replace("c_set", engine::Value::Text(set));
    c.Replace("c_value", engine::Value::Text(value));
    c.Replace("c_codevale", engine::Value::Text(text));
    c.Replace("c_codevalf", engine::Value::Text(text));
    c.Replace("c_range", engine::Value::Logical(range));
    c.Replace("c_rsvflg", engine::Value::Text(rsv));
  }

  // zquote: quotes and a comment close in its names, a multi-line description with a word longer
  // than the wrap, duplicate codes and a label too long for its line once its quotes are doubled;
  // zlong: a label too long for the labels file's line; znum: numeric codes equal as numbers.
  void AddHandMadeVariables() {
    using V = engine::Value;
    auto num = [](const char* n) { return V::Num(*engine::Number::Parse(n)); };
    AddVariable({{"v_name", V::Text("zquote")},
                 {"v_longe", V::Text("Say \"hi\" */ now")},
                 {"v_longf", V::Text("Dis \"oui\" */ maintenant")},
                 {"v_desce", V::Text("First line.\r\nSecond line, then " + std::string(80, 'w') +
                                     " and the end.")},
                 {"v_descf", V::Text("Premi\xE8re ligne.")},
                 {"v_typee", V::Text("Character")},
                 {"v_typef", V::Text("Caract\xE8re")},
                 {"v_length", num("3")},
                 {"c_codeset", V::Text("zquote")}});
    AddCode("zquote", "A", "A Label \"quoted\"");
    AddCode("zquote", "A", "A Again");
    AddCode("zquote", "B", "B");
    std::string longlabel;
    for (int i = 0; i < 66; ++i) longlabel += "ab\"";
    AddCode("zquote", "C", "C " + longlabel);
    std::string quotes;
    for (int i = 0; i < 30; ++i) quotes += "Q\"";
    AddVariable({{"v_name", V::Text("zlong")},
                 {"v_longe", V::Text(quotes)},
                 {"v_longf", V::Text(quotes)},
                 {"v_typee", V::Text("Text")},
                 {"v_typef", V::Text("Texte")},
                 {"v_length", num("4")}});
    AddVariable({{"v_name", V::Text("znum")},
                 {"v_longe", V::Text("Small number")},
                 {"v_longf", V::Text("Petit nombre")},
                 {"v_typee", V::Text("Numeric")},
                 {"v_typef", V::Text("Num\xE9rique")},
                 {"v_length", num("2")},
                 {"crange", V::Text("1:9")},
                 {"c_codeset", V::Text("znum")}});
    AddCode("znum", "1", "1 One");
    AddCode("znum", "01", "01 One again");
    AddCode("znum", "2", "2 Two");
    AddCode("znum", "3:9", "3:9 Several", true);
    AddCode("znum", "99", "99 Not applicable", false, "1");
  }
};

}  // namespace velk::output::testing

#pragma once
// What mkdemo needs of the catalogue: the survey tables and their links (`tbltable`), the variable
// dictionary (`tblvarbi`), the code sets (`tblcdebi`) and the weights (`tblwgt`). Read either from
// a compiled program directory or from the catalogue sources, whichever the folder holds.
//
// The fields of a survey table follow catalogue/README.md §8: its child keys and `uniqueid`, typed
// by their dictionary rows, then every dictionary row whose `r_entity` names the table, in
// dictionary order, except `year` (a result column no table holds) and the keys already placed.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk::tools::demo {

class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class VarType { kCharacter, kDate, kText, kNumeric, kDecimal };

// A code of a code set. Numbers (Numeric, Decimal, Date) are held scaled by the variable's
// decimals; a Character code keeps its text.
struct Code {
  std::string text;  // the code, or lower:upper of a range
  bool range = false;
  bool reserved = false;
  int64_t low = 0, high = 0;  // numbers: the value (low == high) or the range
};

struct Variable {
  std::string name;
  VarType type = VarType::kCharacter;
  int width = 0;
  int decimals = 0;
  bool has_range = false;  // crange
  int64_t range_low = 0, range_high = 0;
  std::string table;        // r_entity
  std::vector<Code> codes;  // empty: no code set
  bool IsNumber() const { return type == VarType::kNumeric || type == VarType::kDecimal; }
};

struct SurveyTable {
  std::string name;
  bool islong = false;
  std::string parent;
  std::vector<std::string> child_keys;
  std::vector<std::string> parent_keys;
  std::string uniqueid;
  int e_num = 0;
  std::vector<const Variable*> fields;  // in field order
};

struct Model {
  std::vector<SurveyTable> tables;   // tbltable order
  std::vector<Variable> variables;   // dictionary order
  std::vector<std::string> weights;  // tblwgt order

  const Variable* FindVariable(const std::string& name) const;
  const SurveyTable* FindTable(const std::string& name) const;
};

// `dir` is a program directory (holding tbltable.dbf) or the catalogue sources (tbltable.csv).
Model LoadModel(const std::filesystem::path& dir);

}  // namespace velk::tools::demo

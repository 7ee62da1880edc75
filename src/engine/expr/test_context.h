#pragma once
// A Context over a list of fields and a map of variables, for the tests of this folder. Bare names
// resolve to the first field of that name in the order the fields were added.

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/expr/context.h"
#include "engine/expr/expression.h"

namespace velk::engine::expr::test {

inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

class TestContext : public Context {
 public:
  struct Field {
    std::string alias, name;  // in capitals
    FieldType type;
    Value value;
  };
  struct Area {
    bool deleted = false, eof = false, bof = false, found = false;
    int64_t recno = 1, reccount = 0;
  };

  FieldHandle AddField(std::string_view alias, std::string_view name, FieldType type, Value value) {
    fields_.push_back({Upper(alias), Upper(name), type, std::move(value)});
    return static_cast<FieldHandle>(fields_.size() - 1);
  }
  Value& value(FieldHandle h) { return fields_[static_cast<size_t>(h)].value; }
  void SetVariable(std::string_view name, Value v) { variables_[Upper(name)] = std::move(v); }
  void RemoveVariable(std::string_view name) { variables_.erase(Upper(name)); }
  Area& area(std::string_view alias) { return areas_[Upper(alias)]; }

  bool exact = false;
  int variable_reads = 0;
  int mode_reads = 0;

  std::optional<FieldHandle> FindField(std::string_view alias, std::string_view name) override {
    const std::string a = Upper(alias), n = Upper(name);
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].name == n && (a.empty() || fields_[i].alias == a)) {
        return static_cast<FieldHandle>(i);
      }
    }
    return std::nullopt;
  }
  bool HasAlias(std::string_view alias) override {
    const std::string a = Upper(alias);
    for (const auto& f : fields_) {
      if (f.alias == a) return true;
    }
    return areas_.count(a) > 0;
  }
  FieldType TypeOf(FieldHandle h) override { return fields_[static_cast<size_t>(h)].type; }
  void Read(FieldHandle h, Value& out) override {
    const Value& v = fields_[static_cast<size_t>(h)].value;
    if (v.is_text()) {
      out.SetText(v.text());
    } else {
      out = v;
    }
  }
  bool ReadVariable(std::string_view name, Value& out) override {
    ++variable_reads;
    auto it = variables_.find(Upper(name));
    if (it == variables_.end()) return false;
    out = it->second;
    return true;
  }
  bool ExactComparison() override {
    ++mode_reads;
    return exact;
  }
  std::optional<AreaHandle> FindArea(std::string_view alias) override {
    std::string a = alias.empty() ? std::string("CURRENT") : Upper(alias);
    auto it = areas_.find(a);
    if (it == areas_.end()) return std::nullopt;
    return static_cast<AreaHandle>(std::distance(areas_.begin(), it));
  }
  int64_t AreaState(AreaHandle h, AreaInfo what) override {
    auto it = areas_.begin();
    std::advance(it, h);
    const Area& a = it->second;
    switch (what) {
      case AreaInfo::kDeleted:
        return a.deleted;
      case AreaInfo::kRecNo:
        return a.recno;
      case AreaInfo::kRecCount:
        return a.reccount;
      case AreaInfo::kEof:
        return a.eof;
      case AreaInfo::kBof:
        return a.bof;
      case AreaInfo::kFound:
        return a.found;
    }
    return 0;
  }

 private:
  std::vector<Field> fields_;
  std::map<std::string, Value> variables_;
  std::map<std::string, Area> areas_;
};

// Value::Debug() of the expression's value in `ctx`, or "error N" with the engine's error number.
inline std::string Run(std::string_view text, Context& ctx) {
  try {
    Expression e = Compile(text, ctx);
    return e.Evaluate().Debug();
  } catch (const Error& err) {
    return "error " + std::to_string(err.code());
  }
}

}  // namespace velk::engine::expr::test

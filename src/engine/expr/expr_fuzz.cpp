// Feeds arbitrary text to the expression parser, and binds and evaluates what parses against a
// row of one field of each type: every failure must be engine::Error, never a crash, a hang, a
// sanitizer report or an allocation without bound.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/error.h"
#include "engine/expr/expression.h"
#include "engine/expr/parser.h"
#include "engine/expr/test_context.h"

namespace {

using namespace velk::engine;
using expr::test::TestContext;

TestContext& Row() {
  static TestContext* c = [] {
    auto* t = new TestContext();
    t->AddField("t", "name", {'C', 10}, Value::Text("Anna      "));
    t->AddField("t", "amount", {'N', 8, 2}, Value::Num(*Number::Parse("-12.50")));
    t->AddField("t", "flag", {'L', 1}, Value::Logical(true));
    t->AddField("t", "born", {'D', 8, 0, true}, Value());
    t->AddField("t", "note", {'M', 4}, Value::Text("a memo\r\ntext"));
    t->SetVariable("gcyear", Value::Text("1996"));
    t->SetVariable("gnmax", Value::Int(32));
    return t;
  }();
  return *c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto tree = expr::Parse(text);
    expr::Expression e = expr::Bind(*tree, Row());
    e.Evaluate();
    e.Evaluate();  // a second time: cached constant parts and result slots are reused
  } catch (const Error&) {
  }
  return 0;
}

#pragma once
// A bound expression: parsed once, bound to a context once, evaluated many times.
//
// Binding resolves every name: a field of the context (alias.field, alias->field, or a bare name as
// the context resolves those) becomes a field handle read at each evaluation; a bare name that is
// no field must be a program variable, looked up by name at each evaluation. A name that is neither
// raises Error(kVariableNotFound, "Variable 'x' is not found"); an alias the context does not know,
// Error(kAliasNotFound). Binding also checks operand and argument types where they are known
// (kDataTypeMismatch, kInvalidArgument), computes the static type of every node, and evaluates
// constant parts once.
//
// Evaluation: nulls propagate through operators and most functions; a comparison with a null gives
// null; AND and OR are three-valued (.F. AND .NULL. is .F., .T. OR .NULL. is .T.) and skip their
// right side once the left side decides. See README.md for the rules of each operator and function.
//
// An Expression keeps a pointer to its context, which must outlive it, and result slots of its own:
// it is not safe to evaluate one Expression from two threads, or from inside its own evaluation.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/ast.h"
#include "engine/expr/context.h"
#include "engine/value/value.h"

namespace velk::engine::expr {

// Error number of a division (or MOD) by zero.
inline constexpr int kDivisionByZero = 1307;

namespace internal {
struct Program;
}

class Expression {
 public:
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  ~Expression();

  // The value in the context's current row. The reference stays valid until the next call.
  const Value& Evaluate();
  // A condition (filter, WHERE, FOR): true only for .T.; null and .F. are false. A result that is
  // not logical raises Error(kDataTypeMismatch).
  bool Test();

  // Static type of the result, for result columns and index keys (README.md: typing rules).
  const FieldType& type() const;
  // The field, when the expression is a field alone (brackets around it allowed).
  std::optional<FieldHandle> field() const;
  // The distinct fields the expression reads, in order of first appearance.
  const std::vector<FieldHandle>& fields() const;
  // True when the expression reads no field, no variable and no work-area state: its value is
  // the same at every evaluation.
  bool constant() const;
  // What, besides the current row of work area `home`, the value depends on: the first program
  // variable, field of another area (`area_of` tells a field's area), DATE() or work-area
  // function met, as the expression names it ("variable x", "EOF()"); empty when the row alone
  // decides it. DELETED() and RECNO() of `home` belong to the row.
  std::string OutsideRow(AreaHandle home,
                         const std::function<AreaHandle(FieldHandle)>& area_of) const;

 private:
  friend Expression Bind(const Node& root, Context& context);
  explicit Expression(std::unique_ptr<internal::Program> program);
  std::unique_ptr<internal::Program> program_;
};

// Binds a tree (or any subtree of one: a conjunct, one side of an equality). The Expression does
// not refer to the tree afterwards.
Expression Bind(const Node& root, Context& context);

// Parse and Bind.
Expression Compile(std::string_view text, Context& context);

// The type that values of both `a` and `b` fit, as the branches of IIF and NVL and the columns of
// the members of a UNION need it: texts of the wider width (a memo when either is one), numbers of
// the wider shape, nullable when either is; an unknown type takes the other. When the classes
// differ (ClassOf), `a` with the merged nullability.
FieldType MergeTypes(const FieldType& a, const FieldType& b);

}  // namespace velk::engine::expr

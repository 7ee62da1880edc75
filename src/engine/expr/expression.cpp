/*
 * Turns a parsed tree into a flat array of nodes and answers questions about the result. Binding
 * runs bottom-up: operands are bound and pushed before the node that uses them, so typing and
 * constant folding look down at finished children, and the root is the last node pushed. On the
 * way the binder gathers facts about the whole program (the fields read, whether the value is
 * constant, whether the comparison mode matters), which Expression later reports or uses without
 * another walk. Evaluation starts at the root and uses slots kept in the nodes, so each Expression
 * owns its program.
 */
#include "engine/expr/expression.h"

#include <algorithm>
#include <string>

#include "engine/error.h"
#include "engine/expr/parser.h"
#include "engine/expr/program.h"

namespace velk::engine::expr {

using internal::BKind;
using internal::BNode;
using internal::Program;

namespace {

bool IsAreaFunction(Fn fn) { return InfoOf(fn).has(kAreaState); }

// Calls whose value may differ between evaluations with the same arguments, or that compare texts
// in the session's mode.
bool IsFoldable(Fn fn) {
  const FunctionInfo& f = InfoOf(fn);
  return !f.has(kAreaState) && !f.has(kVolatile) && !f.has(kComparesArgs);
}

// AND and OR have kinds of their own and fall through to false. Of the comparisons only kContains
// is left out, so it can be folded like arithmetic.
bool ReadsMode(const BNode& n) {
  if (n.kind == BKind::kBinary) return IsComparison(n.op) && n.op != Op::kContains;
  if (n.kind == BKind::kCall) return InfoOf(n.fn).has(kComparesArgs);
  return false;
}

class Binder {
 public:
  Binder(Program& p) : p_(p) {}

  uint32_t Bind(const Node& node) {
    switch (node.kind) {
      case NodeKind::kLiteral: {
        BNode n;
        n.kind = BKind::kConst;
        n.position = node.position;
        n.slot = node.literal;
        n.type = internal::TypeOfValue(n.slot);
        n.firm = !n.slot.is_null();
        return Push(std::move(n));
      }
      case NodeKind::kName:
        return BindName(node);
      case NodeKind::kUnary:
      case NodeKind::kBinary:
      case NodeKind::kCall:
        return BindOperation(node);
    }
    return 0;
  }

 private:
  uint32_t Push(BNode n) {
    p_.nodes.push_back(std::move(n));
    return static_cast<uint32_t>(p_.nodes.size() - 1);
  }

  uint32_t BindName(const Node& node) {
    Context& ctx = *p_.ctx;
    BNode n;
    n.position = node.position;
    std::optional<FieldHandle> found;
    try {
      found = ctx.FindField(node.alias, node.name);
    } catch (const Error& e) {
      // The context knows the tables, the binder where the name stands.
      if (e.position() >= 0) throw;
      throw Error(e.code(), e.what(), node.position);
    }
    if (auto field = found) {
      n.kind = BKind::kField;
      n.field = *field;
      n.type = ctx.TypeOf(*field);
      if (std::find(p_.fields.begin(), p_.fields.end(), *field) == p_.fields.end()) {
        p_.fields.push_back(*field);
      }
      p_.constant = false;
      return Push(std::move(n));
    }
    // A qualified name is never tried as a variable. The two errors tell an alias that is unknown
    // from one that is known but has no such field.
    if (!node.alias.empty()) {
      if (!ctx.HasAlias(node.alias)) {
        throw Error(kAliasNotFound, "Alias '" + node.alias + "' is not found", node.position);
      }
      throw Error(kVariableNotFound, "Variable '" + node.alias + "." + node.name + "' is not found",
                  node.position);
    }
    if (!ctx.ReadVariable(node.name, n.slot)) {
      throw Error(kVariableNotFound, "Variable '" + node.name + "' is not found", node.position);
    }
    n.kind = BKind::kVariable;
    n.name = node.name;
    // The value read here only gives the node a type. The variable may hold something else, even
    // null, when the expression is evaluated, so the type is made nullable and the node is not
    // firm.
    n.type = internal::TypeOfValue(n.slot);
    n.type.nullable = true;
    n.firm = false;
    p_.constant = false;
    return Push(std::move(n));
  }

  uint32_t BindOperation(const Node& node) {
    std::vector<uint32_t> args;
    args.reserve(node.args.size());
    for (const auto& a : node.args) args.push_back(Bind(*a));

    BNode n;
    n.position = node.position;
    n.op = node.op;
    n.fn = node.fn;
    // The children's indexes are appended only after every argument is bound, because nested
    // operations append their own first; that keeps each node's range contiguous. For a + b * 2
    // the nodes are a 0, b 1, 2 2, * 3, + 4 and kids is 1, 2, 0, 3: the product has first 0, the
    // sum first 2. The range must be in place before the typing calls below, which are given this
    // node while it is not yet in the array.
    n.first = static_cast<uint32_t>(p_.kids.size());
    n.count = static_cast<uint32_t>(args.size());
    p_.kids.insert(p_.kids.end(), args.begin(), args.end());
    bool foldable = true;
    if (node.kind == NodeKind::kUnary) {
      n.kind = BKind::kUnary;
      n.type = internal::UnaryType(p_, n);
    } else if (node.kind == NodeKind::kBinary) {
      n.kind = node.op == Op::kAnd ? BKind::kAnd : node.op == Op::kOr ? BKind::kOr : BKind::kBinary;
      n.type = internal::BinaryType(p_, n);
      // Text comparisons depend on the session's mode at evaluation time.
      foldable = !ReadsMode(n);
    } else {
      n.kind = BKind::kCall;
      n.name = node.name;
      n.type = internal::CallType(p_, n);
      foldable = IsFoldable(n.fn);
      if (IsAreaFunction(n.fn)) BindArea(n);
      // Besides DATE() and the work-area functions this covers calls that compare their arguments,
      // so MAX(1, 2) is not reported as constant either.
      if (!foldable) p_.constant = false;
    }
    if (ReadsMode(n)) p_.reads_mode = true;
    const uint32_t index = Push(std::move(n));
    if (foldable) Fold(index);
    return index;
  }

  // Work-area functions with no alias or a constant one resolve the area once.
  void BindArea(BNode& n) {
    std::string alias;
    if (n.count == 1) {
      const BNode& a = p_.ArgNode(n, 0);
      // An alias that is computed stays open here: area_fixed remains false and the area is looked
      // up at each evaluation.
      if (a.kind != BKind::kConst) return;
      if (!a.slot.is_text()) internal::BadArgument(n);
      alias = a.slot.text();
    }
    auto area = p_.ctx->FindArea(alias);
    if (!area) {
      throw Error(kAliasNotFound,
                  alias.empty() ? std::string("No table is open in the current work area")
                                : "Alias '" + alias + "' is not found",
                  n.position);
    }
    n.area = *area;
    n.area_fixed = true;
  }

  // A node whose children are all constants is evaluated now and becomes a constant. A failure is
  // left for evaluation time: the node may sit in a branch that is never taken.
  void Fold(uint32_t index) {
    const BNode& n = p_.nodes[index];
    for (uint32_t k = 0; k < n.count; ++k) {
      if (p_.ArgNode(n, k).kind != BKind::kConst) return;
    }
    try {
      // Copied out of the node before the node is changed, since Eval gives a reference that may
      // point at this node's own slot.
      Value v = p_.Eval(index);
      BNode& folded = p_.nodes[index];
      folded.kind = BKind::kConst;
      folded.firm = !v.is_null() || !folded.type.nullable;
      folded.slot = std::move(v);
      // Cuts the node off from its children. They stay in the array, so the indexes of other nodes
      // remain valid.
      folded.count = 0;
    } catch (const Error&) {
    }
  }

  Program& p_;
};

}  // namespace

// These members are defined here because unique_ptr can destroy a Program only where its full type
// is known, and the header merely declares it.
Expression::Expression(std::unique_ptr<internal::Program> program) : program_(std::move(program)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

const Value& Expression::Evaluate() {
  Program& p = *program_;
  // Asked anew each time, as the session may change its mode between evaluations; programs that
  // compare nothing skip the question.
  if (p.reads_mode) p.exact = p.ctx->ExactComparison();
  return p.Eval(p.root);
}

bool Expression::Test() {
  const Value& v = Evaluate();
  if (v.is_logical()) return v.logical();
  if (v.is_null()) return false;
  internal::TypeMismatch(program_->nodes[program_->root].position);
}

const FieldType& Expression::type() const { return program_->nodes[program_->root].type; }

std::optional<FieldHandle> Expression::field() const {
  const BNode& r = program_->nodes[program_->root];
  if (r.kind == BKind::kField) return r.field;
  return std::nullopt;
}

const std::vector<FieldHandle>& Expression::fields() const { return program_->fields; }

bool Expression::constant() const { return program_->constant; }

std::string Expression::OutsideRow(AreaHandle home,
                                   const std::function<AreaHandle(FieldHandle)>& area_of) const {
  // The array holds operands before their operation, so the first dependence reported is the
  // innermost and leftmost: EOF(x) with a variable x names the variable.
  for (const BNode& n : program_->nodes) {
    switch (n.kind) {
      case BKind::kVariable:
        return "variable " + n.name;
      case BKind::kField:
        if (area_of(n.field) != home) return "a field of another work area";
        break;
      case BKind::kCall:
        if (InfoOf(n.fn).has(kVolatile)) return n.name + "()";
        // Only a function flagged kRowState, with its area settled at bind time and equal to home,
        // belongs to the row. An alias computed at evaluation could name any area, so it counts as
        // outside.
        if (IsAreaFunction(n.fn) &&
            !(InfoOf(n.fn).has(kRowState) && n.area_fixed && n.area == home)) {
          return n.name + "()";
        }
        break;
      default:
        break;
    }
  }
  return {};
}

Expression Bind(const Node& root, Context& context) {
  auto p = std::make_unique<Program>();
  p->ctx = &context;
  Binder binder(*p);
  p->root = binder.Bind(root);
  return Expression(std::move(p));
}

Expression Compile(std::string_view text, Context& context) {
  auto tree = Parse(text);
  return Bind(*tree, context);
}

}  // namespace velk::engine::expr

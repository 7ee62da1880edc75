#include "engine/expr/ast.h"

namespace velk::engine::expr {

std::string_view OpText(Op op) {
  switch (op) {
    case Op::kNone:
      return "";
    case Op::kNeg:
    case Op::kSub:
      return "-";
    case Op::kPlus:
    case Op::kAdd:
      return "+";
    case Op::kNot:
      return "NOT";
    case Op::kMul:
      return "*";
    case Op::kDiv:
      return "/";
    case Op::kMod:
      return "%";
    case Op::kPow:
      return "^";
    case Op::kEq:
      return "=";
    case Op::kExactEq:
      return "==";
    case Op::kNe:
      return "<>";
    case Op::kLt:
      return "<";
    case Op::kLe:
      return "<=";
    case Op::kGt:
      return ">";
    case Op::kGe:
      return ">=";
    case Op::kContains:
      return "$";
    case Op::kAnd:
      return "AND";
    case Op::kOr:
      return "OR";
  }
  return "";
}

bool IsComparison(Op op) {
  switch (op) {
    case Op::kEq:
    case Op::kExactEq:
    case Op::kNe:
    case Op::kLt:
    case Op::kLe:
    case Op::kGt:
    case Op::kGe:
    case Op::kContains:
      return true;
    default:
      return false;
  }
}

namespace {

void CollectConjuncts(const Node& n, std::vector<const Node*>& out) {
  if (n.kind == NodeKind::kBinary && n.op == Op::kAnd) {
    CollectConjuncts(*n.args[0], out);
    CollectConjuncts(*n.args[1], out);
  } else {
    out.push_back(&n);
  }
}

void CollectNames(const Node& n, std::vector<const Node*>& out) {
  if (n.kind == NodeKind::kName) out.push_back(&n);
  for (const auto& a : n.args) CollectNames(*a, out);
}

}  // namespace

std::vector<const Node*> Conjuncts(const Node& root) {
  std::vector<const Node*> out;
  CollectConjuncts(root, out);
  return out;
}

std::vector<const Node*> Names(const Node& root) {
  std::vector<const Node*> out;
  CollectNames(root, out);
  return out;
}

std::unique_ptr<Node> Clone(const Node& node) {
  auto copy = std::make_unique<Node>();
  copy->kind = node.kind;
  copy->op = node.op;
  copy->fn = node.fn;
  copy->position = node.position;
  copy->start = node.start;
  copy->end = node.end;
  copy->height = node.height;
  copy->literal = node.literal;
  copy->alias = node.alias;
  copy->name = node.name;
  copy->args.reserve(node.args.size());
  for (const auto& a : node.args) copy->args.push_back(Clone(*a));
  return copy;
}

}  // namespace velk::engine::expr

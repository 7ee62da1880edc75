#pragma once
// The parsed form of an expression: a small tree that the command interpreter may inspect (to find
// the fields a condition reads, equality conditions between two tables, the conjuncts of an AND
// chain) before it binds the whole tree or parts of it (expression.h).
//
// Brackets leave no node: `(a)` is the node of `a`. Names are kept as written; matching them
// without regard to case is the binder's business.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/functions.h"
#include "engine/value/value.h"

namespace velk::engine::expr {

enum class NodeKind : uint8_t {
  kLiteral,  // literal
  kName,     // alias (possibly empty) and name: a field, or else a program variable
  kUnary,    // op and args[0]
  kBinary,   // op, args[0] and args[1]
  kCall,     // fn and args
};

enum class Op : uint8_t {
  kNone,
  // unary
  kNeg,
  kPlus,
  kNot,
  // arithmetic, and text + (concatenation) and - (concatenation, trailing blanks moved to the end)
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kPow,
  // comparisons
  kEq,       // =  text equality in the session's comparison mode
  kExactEq,  // == texts identical byte for byte
  kNe,       // <> # !=
  kLt,
  kLe,
  kGt,
  kGe,
  kContains,  // $  left text occurs in right text
  // logic
  kAnd,
  kOr,
};

// The operator as the dialect spells it ("=", "AND", ...), for messages and dumps.
std::string_view OpText(Op op);
bool IsComparison(Op op);

struct Node {
  NodeKind kind = NodeKind::kLiteral;
  Op op = Op::kNone;
  Fn fn = Fn::kNone;
  // Offset in the parsed text of the token that identifies the node (the operator, the name, the
  // function name, the literal), and the span of the whole node's text, brackets around it
  // excluded.
  int position = 0;
  int start = 0;
  int end = 0;
  // Height of the subtree; a leaf is 1. The parser refuses trees higher than kMaxHeight.
  int height = 1;
  Value literal;      // kLiteral
  std::string alias;  // kName: "" for a bare name
  std::string name;   // kName: field or variable; kCall: the function name as written
  std::vector<std::unique_ptr<Node>> args;
};

inline constexpr int kMaxHeight = 1000;

// The conjuncts of an AND chain, left to right (`a AND (b AND c)` gives a, b, c); a node that is
// no AND gives itself. The pointers point into `root`.
std::vector<const Node*> Conjuncts(const Node& root);

// Every kName node of the tree, left to right.
std::vector<const Node*> Names(const Node& root);

// A deep copy (the parser's tree is move-only).
std::unique_ptr<Node> Clone(const Node& node);

}  // namespace velk::engine::expr

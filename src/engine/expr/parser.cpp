#include "engine/expr/parser.h"

#include <cctype>
#include <string>

#include "engine/error.h"

namespace velk::engine::expr {
namespace {

enum class Tok : uint8_t { kEnd, kError, kLiteral, kName, kOp, kLParen, kRParen, kComma };

struct Token {
  Tok kind = Tok::kEnd;
  Op op = Op::kNone;
  int pos = 0;
  int end = 0;
  std::string_view alias;  // kName, qualified
  std::string_view name;   // kName
  Value value;             // kLiteral
  std::string error;       // kError
};

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The dotted words .T. .F. .Y. .N. .NULL. .AND. .OR. .NOT.
struct DottedWord {
  std::string_view word;  // between the points
  Tok kind;
  Op op;
  int logical;  // 1 true, 0 false, -1 null, 2 not a literal
};
constexpr DottedWord kDottedWords[] = {
    {"T", Tok::kLiteral, Op::kNone, 1},     {"F", Tok::kLiteral, Op::kNone, 0},
    {"Y", Tok::kLiteral, Op::kNone, 1},     {"N", Tok::kLiteral, Op::kNone, 0},
    {"NULL", Tok::kLiteral, Op::kNone, -1}, {"AND", Tok::kOp, Op::kAnd, 2},
    {"OR", Tok::kOp, Op::kOr, 2},           {"NOT", Tok::kOp, Op::kNot, 2},
};

class Lexer {
 public:
  explicit Lexer(std::string_view text, size_t pos) : text_(text), pos_(pos) {}

  // The token at the current offset, without consuming it.
  const Token& Peek() {
    if (!peeked_) {
      Scan(next_);
      peeked_ = true;
    }
    return next_;
  }
  Token Take() {
    Peek();
    peeked_ = false;
    pos_ = static_cast<size_t>(next_.end);
    return std::move(next_);
  }
  std::string_view TextOf(const Token& t) const {
    return text_.substr(static_cast<size_t>(t.pos), static_cast<size_t>(t.end - t.pos));
  }
  std::string_view text() const { return text_; }

 private:
  const DottedWord* DottedWordAt(size_t p) const {
    if (p >= text_.size() || text_[p] != '.') return nullptr;
    size_t q = p + 1;
    while (q < text_.size() && IsIdentStart(text_[q])) ++q;
    if (q >= text_.size() || text_[q] != '.' || q == p + 1) return nullptr;
    std::string_view word = text_.substr(p + 1, q - p - 1);
    for (const auto& w : kDottedWords) {
      if (EqualsNoCase(word, w.word)) return &w;
    }
    return nullptr;
  }

  void Fail(Token& t, size_t end, std::string message) {
    t.kind = Tok::kError;
    t.end = static_cast<int>(end);
    t.error = std::move(message);
  }

  void Scan(Token& t) {
    t = Token();
    size_t p = pos_;
    while (p < text_.size() && IsBlank(text_[p])) ++p;
    t.pos = static_cast<int>(p);
    t.end = t.pos;
    if (p >= text_.size()) return;
    const char c = text_[p];
    auto op = [&](Op o, size_t len) {
      t.kind = Tok::kOp;
      t.op = o;
      t.end = static_cast<int>(p + len);
    };
    auto next_is = [&](char x) { return p + 1 < text_.size() && text_[p + 1] == x; };

    if (IsIdentStart(c)) return ScanName(t, p);
    if (IsDigit(c) || (c == '.' && p + 1 < text_.size() && IsDigit(text_[p + 1]))) {
      return ScanNumber(t, p);
    }
    switch (c) {
      case '.': {
        const DottedWord* w = DottedWordAt(p);
        if (w == nullptr) return Fail(t, p + 1, "Syntax error at '.'");
        t.end = static_cast<int>(p + w->word.size() + 2);
        t.kind = w->kind;
        t.op = w->op;
        if (w->kind == Tok::kLiteral) {
          t.value = w->logical < 0 ? Value::Null() : Value::Logical(w->logical == 1);
        }
        return;
      }
      case '\'':
      case '"':
      case '[':
        return ScanString(t, p, c == '[' ? ']' : c);
      case '{':
        return ScanDate(t, p);
      case '(':
        t.kind = Tok::kLParen;
        t.end = t.pos + 1;
        return;
      case ')':
        t.kind = Tok::kRParen;
        t.end = t.pos + 1;
        return;
      case ',':
        t.kind = Tok::kComma;
        t.end = t.pos + 1;
        return;
      case '+':
        return op(Op::kAdd, 1);
      case '-':
        return op(Op::kSub, 1);
      case '*':
        return next_is('*') ? op(Op::kPow, 2) : op(Op::kMul, 1);
      case '/':
        return op(Op::kDiv, 1);
      case '%':
        return op(Op::kMod, 1);
      case '^':
        return op(Op::kPow, 1);
      case '$':
        return op(Op::kContains, 1);
      case '#':
        return op(Op::kNe, 1);
      case '=':
        return next_is('=') ? op(Op::kExactEq, 2) : op(Op::kEq, 1);
      case '!':
        return next_is('=') ? op(Op::kNe, 2) : op(Op::kNot, 1);
      case '<':
        if (next_is('>')) return op(Op::kNe, 2);
        return next_is('=') ? op(Op::kLe, 2) : op(Op::kLt, 1);
      case '>':
        return next_is('=') ? op(Op::kGe, 2) : op(Op::kGt, 1);
      default:
        return Fail(t, p + 1, "Syntax error at '" + std::string(1, c) + "'");
    }
  }

  void ScanName(Token& t, size_t p) {
    size_t q = p;
    while (q < text_.size() && IsIdentChar(text_[q])) ++q;
    std::string_view first = text_.substr(p, q - p);
    // alias.field and alias->field; a point that opens .AND. and the like is an operator.
    size_t second = 0;
    if (q + 1 < text_.size() && text_[q] == '.' && DottedWordAt(q) == nullptr &&
        IsIdentStart(text_[q + 1])) {
      second = q + 1;
    } else if (q + 2 < text_.size() && text_[q] == '-' && text_[q + 1] == '>' &&
               IsIdentStart(text_[q + 2])) {
      second = q + 2;
    }
    t.kind = Tok::kName;
    if (second != 0) {
      size_t r = second;
      while (r < text_.size() && IsIdentChar(text_[r])) ++r;
      t.alias = first;
      t.name = text_.substr(second, r - second);
      t.end = static_cast<int>(r);
      return;
    }
    t.name = first;
    t.end = static_cast<int>(q);
    if (EqualsNoCase(first, "AND")) {
      t.kind = Tok::kOp;
      t.op = Op::kAnd;
    } else if (EqualsNoCase(first, "OR")) {
      t.kind = Tok::kOp;
      t.op = Op::kOr;
    } else if (EqualsNoCase(first, "NOT")) {
      t.kind = Tok::kOp;
      t.op = Op::kNot;
    }
  }

  void ScanNumber(Token& t, size_t p) {
    size_t q = p;
    while (q < text_.size() && IsDigit(text_[q])) ++q;
    // "5." is a number, but the point of "5.AND." belongs to the operator.
    if (q < text_.size() && text_[q] == '.' && DottedWordAt(q) == nullptr) {
      ++q;
      while (q < text_.size() && IsDigit(text_[q])) ++q;
    }
    if (q < text_.size() && (text_[q] == 'e' || text_[q] == 'E')) {
      size_t r = q + 1;
      if (r < text_.size() && (text_[r] == '+' || text_[r] == '-')) ++r;
      if (r < text_.size() && IsDigit(text_[r])) {
        while (r < text_.size() && IsDigit(text_[r])) ++r;
        q = r;
      }
    }
    if (q < text_.size() && IsIdentChar(text_[q])) {
      while (q < text_.size() && IsIdentChar(text_[q])) ++q;
      return Fail(t, q, "Syntax error at '" + std::string(text_.substr(p, q - p)) + "'");
    }
    auto n = Number::Parse(text_.substr(p, q - p));
    if (!n) return Fail(t, q, "Syntax error at '" + std::string(text_.substr(p, q - p)) + "'");
    t.kind = Tok::kLiteral;
    t.value = Value::Num(*n);
    t.end = static_cast<int>(q);
  }

  void ScanString(Token& t, size_t p, char close) {
    size_t q = text_.find(close, p + 1);
    if (q == std::string_view::npos) {
      return Fail(t, text_.size(), "Syntax error: the text literal opened here is not closed");
    }
    t.kind = Tok::kLiteral;
    t.value = Value::Text(text_.substr(p + 1, q - p - 1));
    t.end = static_cast<int>(q + 1);
  }

  // {} and {  /  /  } are the blank date, {^yyyy-mm-dd} a date, {^yyyy-mm-dd hh:mm[:ss]} a
  // date-time.
  void ScanDate(Token& t, size_t p) {
    size_t q = text_.find('}', p + 1);
    if (q == std::string_view::npos) {
      return Fail(t, text_.size(), "Syntax error: the date literal opened here is not closed");
    }
    std::string_view body = text_.substr(p + 1, q - p - 1);
    t.end = static_cast<int>(q + 1);
    const std::string bad = "Syntax error at '" + std::string(text_.substr(p, q + 1 - p)) + "'";
    if (body.find_first_not_of(" /-.") == std::string_view::npos) {
      t.kind = Tok::kLiteral;
      t.value = Value::Day(Date{});
      return;
    }
    if (body.find_first_not_of(" /-.:") == std::string_view::npos) {
      t.kind = Tok::kLiteral;
      t.value = Value::Stamp(DateTime{});
      return;
    }
    if (body.empty() || body[0] != '^') return Fail(t, q + 1, bad);
    int parts[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    size_t i = 1;
    while (i < body.size() && count < 6) {
      while (i < body.size() && !IsDigit(body[i])) {
        if (count == 0 || std::string_view("-/. :").find(body[i]) == std::string_view::npos) {
          return Fail(t, q + 1, bad);
        }
        ++i;
      }
      if (i >= body.size()) break;
      int v = 0, digits = 0;
      while (i < body.size() && IsDigit(body[i]) && digits < 5) {
        v = v * 10 + (body[i] - '0');
        ++i;
        ++digits;
      }
      parts[count++] = v;
    }
    if (i < body.size() || (count != 3 && count < 5)) return Fail(t, q + 1, bad);
    if (!ValidDate(parts[0], parts[1], parts[2]) || parts[3] > 23 || parts[4] > 59 ||
        parts[5] > 59) {
      return Fail(t, q + 1, bad);
    }
    t.kind = Tok::kLiteral;
    int32_t jd = JulianDay(parts[0], parts[1], parts[2]);
    if (count == 3) {
      t.value = Value::Day(Date{jd});
    } else {
      t.value = Value::Stamp(DateTime{jd, ((parts[3] * 60 + parts[4]) * 60 + parts[5]) * 1000});
    }
  }

  std::string_view text_;
  size_t pos_;
  Token next_;
  bool peeked_ = false;
};

class Parser {
 public:
  Parser(std::string_view text, size_t pos, bool whole) : lex_(text, pos), whole_(whole) {}

  std::unique_ptr<Node> Run(size_t* end) {
    auto root = ParseOr();
    const Token& t = lex_.Peek();
    if (whole_ && t.kind != Tok::kEnd) Unexpected(t);
    if (end != nullptr) *end = static_cast<size_t>(root_end_);
    return root;
  }

 private:
  [[noreturn]] void Unexpected(const Token& t) {
    if (t.kind == Tok::kError) throw Error(kSyntaxError, t.error, t.pos);
    if (t.kind == Tok::kEnd) {
      throw Error(kSyntaxError, "Syntax error: the expression ends too early", t.pos);
    }
    throw Error(kSyntaxError, "Syntax error at '" + std::string(lex_.TextOf(t)) + "'", t.pos);
  }

  bool PeekOp(Op a, Op b = Op::kNone, Op c = Op::kNone) {
    const Token& t = lex_.Peek();
    return t.kind == Tok::kOp && t.op != Op::kNone && (t.op == a || t.op == b || t.op == c);
  }
  bool PeekComparison() {
    const Token& t = lex_.Peek();
    return t.kind == Tok::kOp && IsComparison(t.op);
  }

  std::unique_ptr<Node> Make(NodeKind kind, const Token& at) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->position = at.pos;
    n->start = at.pos;
    n->end = at.end;
    return n;
  }

  std::unique_ptr<Node> Binary(Op op, const Token& at, std::unique_ptr<Node> l,
                               std::unique_ptr<Node> r) {
    auto n = Make(NodeKind::kBinary, at);
    n->op = op;
    n->start = l->start;
    n->end = r->end;
    n->height = 1 + std::max(l->height, r->height);
    CheckHeight(*n);
    n->args.push_back(std::move(l));
    n->args.push_back(std::move(r));
    return n;
  }

  std::unique_ptr<Node> Unary(Op op, const Token& at, std::unique_ptr<Node> a) {
    auto n = Make(NodeKind::kUnary, at);
    n->op = op;
    n->end = a->end;
    n->height = 1 + a->height;
    CheckHeight(*n);
    n->args.push_back(std::move(a));
    return n;
  }

  void CheckHeight(const Node& n) {
    if (n.height > kMaxHeight) {
      throw Error(kSyntaxError, "Syntax error: the expression is nested too deeply", n.position);
    }
  }

  std::unique_ptr<Node> ParseOr() {
    auto left = ParseAnd();
    while (PeekOp(Op::kOr)) {
      Token t = lex_.Take();
      left = Binary(Op::kOr, t, std::move(left), ParseAnd());
    }
    return left;
  }

  std::unique_ptr<Node> ParseAnd() {
    auto left = ParseNot();
    while (PeekOp(Op::kAnd)) {
      Token t = lex_.Take();
      left = Binary(Op::kAnd, t, std::move(left), ParseNot());
    }
    return left;
  }

  std::unique_ptr<Node> ParseNot() {
    if (PeekOp(Op::kNot)) {
      Token t = lex_.Take();
      ++depth_;
      CheckDepth(t);
      auto operand = ParseNot();
      --depth_;
      return Unary(Op::kNot, t, std::move(operand));
    }
    return ParseComparison();
  }

  std::unique_ptr<Node> ParseComparison() {
    auto left = ParseAdditive();
    while (PeekComparison()) {
      Token t = lex_.Take();
      left = Binary(t.op, t, std::move(left), ParseAdditive());
    }
    return left;
  }

  std::unique_ptr<Node> ParseAdditive() {
    auto left = ParseMultiplicative();
    while (PeekOp(Op::kAdd, Op::kSub)) {
      Token t = lex_.Take();
      left = Binary(t.op, t, std::move(left), ParseMultiplicative());
    }
    return left;
  }

  std::unique_ptr<Node> ParseMultiplicative() {
    auto left = ParseUnary();
    while (PeekOp(Op::kMul, Op::kDiv, Op::kMod)) {
      Token t = lex_.Take();
      left = Binary(t.op, t, std::move(left), ParseUnary());
    }
    return left;
  }

  std::unique_ptr<Node> ParseUnary() {
    if (PeekOp(Op::kAdd, Op::kSub)) {
      Token t = lex_.Take();
      ++depth_;
      CheckDepth(t);
      auto operand = ParseUnary();
      --depth_;
      return Unary(t.op == Op::kSub ? Op::kNeg : Op::kPlus, t, std::move(operand));
    }
    return ParsePower();
  }

  std::unique_ptr<Node> ParsePower() {
    auto left = ParsePrimary();
    while (PeekOp(Op::kPow)) {
      Token t = lex_.Take();
      left = Binary(Op::kPow, t, std::move(left), ParseSignedPrimary());
    }
    return left;
  }

  // The exponent of ^ may carry signs (2^-1), but binds no further ^ to itself.
  std::unique_ptr<Node> ParseSignedPrimary() {
    if (PeekOp(Op::kAdd, Op::kSub)) {
      Token s = lex_.Take();
      ++depth_;
      CheckDepth(s);
      auto operand = ParseSignedPrimary();
      --depth_;
      return Unary(s.op == Op::kSub ? Op::kNeg : Op::kPlus, s, std::move(operand));
    }
    return ParsePrimary();
  }

  void CheckDepth(const Token& t) {
    if (depth_ > kMaxHeight) {
      throw Error(kSyntaxError, "Syntax error: the expression is nested too deeply", t.pos);
    }
  }

  std::unique_ptr<Node> ParsePrimary() {
    const Token& peek = lex_.Peek();
    switch (peek.kind) {
      case Tok::kLiteral: {
        Token t = lex_.Take();
        auto n = Make(NodeKind::kLiteral, t);
        n->literal = std::move(t.value);
        root_end_ = t.end;
        return n;
      }
      case Tok::kName: {
        Token t = lex_.Take();
        if (t.alias.empty() && lex_.Peek().kind == Tok::kLParen) return ParseCall(t);
        auto n = Make(NodeKind::kName, t);
        n->alias = std::string(t.alias);
        n->name = std::string(t.name);
        root_end_ = t.end;
        return n;
      }
      case Tok::kLParen: {
        Token open = lex_.Take();
        ++depth_;
        CheckDepth(open);
        auto inner = ParseOr();
        --depth_;
        if (lex_.Peek().kind != Tok::kRParen) {
          if (lex_.Peek().kind == Tok::kEnd) {
            throw Error(kSyntaxError, "Syntax error: the bracket opened here is not closed",
                        open.pos);
          }
          Unexpected(lex_.Peek());
        }
        root_end_ = lex_.Take().end;
        return inner;
      }
      case Tok::kOp:
        if (peek.op == Op::kNot) return ParseNot();
        [[fallthrough]];
      default:
        Unexpected(peek);
    }
  }

  std::unique_ptr<Node> ParseCall(const Token& name) {
    const FunctionInfo* info = FindFunction(name.name);
    if (info == nullptr) {
      throw Error(kSyntaxError, "Function '" + std::string(name.name) + "' is not known", name.pos);
    }
    auto n = Make(NodeKind::kCall, name);
    n->fn = info->fn;
    n->name = std::string(name.name);
    Token open = lex_.Take();
    ++depth_;
    CheckDepth(open);
    if (lex_.Peek().kind != Tok::kRParen) {
      while (true) {
        auto arg = ParseOr();
        n->height = std::max(n->height, 1 + arg->height);
        n->args.push_back(std::move(arg));
        if (lex_.Peek().kind == Tok::kComma) {
          lex_.Take();
          continue;
        }
        if (lex_.Peek().kind == Tok::kRParen) break;
        if (lex_.Peek().kind == Tok::kEnd) {
          throw Error(kSyntaxError, "Syntax error: the bracket opened here is not closed",
                      open.pos);
        }
        Unexpected(lex_.Peek());
      }
    }
    --depth_;
    CheckHeight(*n);
    Token close = lex_.Take();
    n->end = close.end;
    root_end_ = close.end;
    const int count = static_cast<int>(n->args.size());
    if (count < info->min_args || count > info->max_args) {
      throw Error(kInvalidArgument,
                  "Function argument value, type, or count is invalid: " + std::string(info->name) +
                      "() takes " + ArgumentCount(*info),
                  name.pos);
    }
    return n;
  }

  static std::string ArgumentCount(const FunctionInfo& f) {
    if (f.min_args == f.max_args) return std::to_string(f.min_args) + " argument(s)";
    if (f.max_args == kMany) return "at least " + std::to_string(f.min_args) + " arguments";
    return std::to_string(f.min_args) + " to " + std::to_string(f.max_args) + " arguments";
  }

  Lexer lex_;
  bool whole_;
  int depth_ = 0;
  int root_end_ = 0;  // end of the last token consumed
};

}  // namespace

std::unique_ptr<Node> Parse(std::string_view text) { return Parser(text, 0, true).Run(nullptr); }

std::unique_ptr<Node> ParsePrefix(std::string_view text, size_t& pos) {
  size_t end = pos;
  auto root = Parser(text, pos, false).Run(&end);
  pos = end;
  return root;
}

}  // namespace velk::engine::expr

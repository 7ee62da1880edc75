#include "engine/command/scanner.h"

#include <cctype>

#include "engine/error.h"

namespace velk::engine::command {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The delimiters of a quoted name are those of the expression language's strings: '...', "..." and
// [...], none of them with an escape.
bool IsNameQuote(char c) { return c == '\'' || c == '"' || c == '['; }

}  // namespace

bool IsKeyword(std::string_view word, std::string_view keyword) {
  if (word.empty() || word.size() > keyword.size()) return false;
  if (word.size() < keyword.size() && word.size() < 4) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Up(word[i]) != keyword[i]) return false;
  }
  return true;
}

std::string AtPosition(std::string_view text, size_t at) {
  std::string tok;
  for (size_t i = at; i < text.size() && !IsBlank(text[i]) && tok.size() < 30; ++i) tok += text[i];
  if (tok.empty()) return " at the end of the command (position " + std::to_string(at) + ")";
  return " at '" + tok + "' (position " + std::to_string(at) + ")";
}

void Scanner::SkipBlanks() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
}

bool Scanner::AtEnd() {
  SkipBlanks();
  return pos_ >= text_.size();
}

char Scanner::Peek() {
  SkipBlanks();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

std::string_view Scanner::PeekWord() {
  SkipBlanks();
  if (pos_ >= text_.size() || !IsIdentStart(text_[pos_])) return {};
  size_t q = pos_;
  while (q < text_.size() && IsIdentChar(text_[q])) ++q;
  return text_.substr(pos_, q - pos_);
}

bool Scanner::Accept(std::string_view keyword) {
  std::string_view w = PeekWord();
  if (!IsKeyword(w, keyword)) return false;
  pos_ += w.size();
  return true;
}

void Scanner::Expect(std::string_view keyword) {
  if (Accept(keyword)) return;
  SkipBlanks();
  Fail(kSyntaxError, "Syntax error: " + std::string(keyword) + " expected", pos_);
}

bool Scanner::AcceptChar(char c) {
  if (Peek() != c) return false;
  ++pos_;
  return true;
}

void Scanner::ExpectChar(char c, std::string_view what) {
  if (AcceptChar(c)) return;
  Fail(kSyntaxError, "Syntax error: " + std::string(what) + " expected", pos_);
}

std::optional<std::string> QuotedName(std::string_view name) {
  for (char q : {'\'', '"'}) {
    if (name.find(q) == std::string_view::npos) return q + std::string(name) + q;
  }
  if (name.find(']') == std::string_view::npos) return "[" + std::string(name) + "]";
  return std::nullopt;
}

Name Scanner::ReadName(std::string_view what) {
  SkipBlanks();
  Name n;
  n.pos = static_cast<int>(pos_);
  char c = Peek();
  if (IsNameQuote(c)) {
    size_t close = text_.find(c == '[' ? ']' : c, pos_ + 1);
    if (close == std::string_view::npos) {
      Fail(kSyntaxError, "Syntax error: the quoted name opened here is not closed", pos_);
    }
    n.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
    n.quoted = true;
    pos_ = close + 1;
    if (n.text.empty())
      Fail(kSyntaxError, "Syntax error: " + std::string(what) + " is empty", n.pos);
    return n;
  }
  std::string_view w = PeekWord();
  if (w.empty()) Fail(kSyntaxError, "Syntax error: " + std::string(what) + " expected", pos_);
  n.text = std::string(w);
  pos_ += w.size();
  return n;
}

Name Scanner::ReadPath(std::string_view what, bool stop_at_paren) {
  char c = Peek();
  if (IsNameQuote(c)) return ReadName(what);
  Name n;
  n.pos = static_cast<int>(pos_);
  size_t q = pos_;
  while (q < text_.size() && !IsBlank(text_[q]) && !(stop_at_paren && text_[q] == '(')) ++q;
  if (q == pos_) Fail(kSyntaxError, "Syntax error: " + std::string(what) + " expected", pos_);
  n.text = std::string(text_.substr(pos_, q - pos_));
  pos_ = q;
  return n;
}

void Scanner::Unexpected() {
  SkipBlanks();
  if (!PeekWord().empty()) {
    Fail(kUnrecognizedKeyword, "Command contains unrecognized phrase/keyword", pos_);
  }
  Fail(kSyntaxError, "Syntax error", pos_);
}

void Scanner::Fail(int code, const std::string& message, size_t at) const {
  throw Error(code, message + AtPosition(text_, at), static_cast<int>(at));
}

std::string Scanner::TokenAt(size_t at) const {
  std::string tok;
  for (size_t i = at; i < text_.size() && !IsBlank(text_[i]); ++i) tok += text_[i];
  return tok;
}

}  // namespace velk::engine::command

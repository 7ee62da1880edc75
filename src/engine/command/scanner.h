#pragma once
// The words of a command text: clause keywords, names, paths and punctuation. Expressions inside a
// command are left to the expression parser (expr::ParsePrefix), which stops where a clause keyword
// or a comma begins; the scanner picks up from there.
//
// Keywords match without regard to case, whole or cut down to their first four letters or more
// (`defa`, `NOCO`); a keyword of four letters or fewer must be whole. They are reserved only where
// the grammar expects them, so `year` or `data` stay usable as names.
//
// Errors name the token at fault and carry its offset in the command text.

#include <optional>
#include <string>
#include <string_view>

namespace velk::engine::command {

// Whether `word` spells `keyword` (given in capitals), whole or abbreviated to four letters or
// more.
bool IsKeyword(std::string_view word, std::string_view keyword);

struct Name {
  std::string text;
  int pos = 0;
  bool quoted = false;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  size_t pos() const { return pos_; }
  void set_pos(size_t p) { pos_ = p; }

  void SkipBlanks();
  bool AtEnd();
  // The character after blanks, or '\0' at the end.
  char Peek();
  // The identifier after blanks (letters, digits, underscore, not starting with a digit), not
  // consumed; empty when none stands there.
  std::string_view PeekWord();
  bool PeekKeyword(std::string_view keyword) { return IsKeyword(PeekWord(), keyword); }
  // Consumes the next word when it spells the keyword.
  bool Accept(std::string_view keyword);
  // As Accept, else Error 10 naming what stands there.
  void Expect(std::string_view keyword);
  bool AcceptChar(char c);
  void ExpectChar(char c, std::string_view what);

  // An identifier, or a text quoted as '...', "..." or [...] (which may hold blanks and
  // punctuation, but not its own closing delimiter).
  Name ReadName(std::string_view what);
  // A file name: quoted as above, or bare up to the next blank (and, with `stop_at_paren`, up to
  // an opening bracket). A bare name may hold backslashes, colons and points.
  Name ReadPath(std::string_view what, bool stop_at_paren);

  // Error 36 for a word the grammar has no place for, Error 10 for anything else, naming it.
  [[noreturn]] void Unexpected();
  [[noreturn]] void Fail(int code, const std::string& message, size_t at) const;
  // The token at an offset, for messages: the run of non-blank characters there.
  std::string TokenAt(size_t at) const;

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// A name or path as a quoted name of a command: '...', "..." or [...], the first delimiter it does
// not hold. nullopt when it holds `'`, `"` and `]`: no command can name it.
std::optional<std::string> QuotedName(std::string_view name);

// "... at position N" with the token named, the form every command error takes.
std::string AtPosition(std::string_view text, size_t at);

}  // namespace velk::engine::command

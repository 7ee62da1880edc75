#include "output/sas_syntax.h"

#include "frame/messages.h"
#include "frame/text.h"

namespace velk::output {

using frame::Fit;

void WriteCommentBox(LineFile& out, std::string_view title, std::string_view path,
                     std::string_view date) {
  const std::string stars = "/" + std::string(70, '*') + "/";
  const std::string empty = "/*" + std::string(68, ' ') + "*/";
  out.Add(stars);
  out.Add(empty);
  out.Add(title);
  // Box lines are 72 wide: 3 + 66 + 3 here, 35 + 34 + 3 for the date. CommentText runs before Fit,
  // so the blanks it inserts count in the 66.
  out.Add("/* " + Fit(CommentText(path), 66) + " */");
  out.Add("/* Date (yyyy/mm/dd)/(aaaa/mm/jj): " + Fit(date, 34) + " */");
  out.Add(empty);
  out.Add(stars);
}

std::string CommentText(std::string_view text) {
  std::string s(text);
  for (size_t at = s.find("*/"); at != std::string::npos; at = s.find("*/", at + 2)) {
    s.insert(at + 1, 1, ' ');
  }
  return s;
}

std::string Quoted(std::string_view text, size_t max) {
  std::string body;
  for (char c : text) {
    const size_t need = c == '"' ? 2 : 1;
    // The 2 stands for the enclosing quotes. A doubled quote goes in whole or not at all: with max
    // 6, ab"cd gives "ab""".
    if (max != std::string::npos && body.size() + need + 2 > max) break;
    body.append(need, c);
  }
  return "\"" + body + "\"";
}

std::string FormatName(std::string_view variable, bool character) {
  // A SAS format name may not end in a digit, hence the final f: age26 gives age26f, or $age26f
  // for character.
  return (character ? "$" : "") + std::string(variable) + "f";
}

bool ReadsAsCharacter(std::string_view type_word) {
  return frame::SameNoCase(type_word, "Character") || frame::SameNoCase(type_word, "Date") ||
         frame::SameNoCase(type_word, "Text");
}

std::string Informat(std::string_view type_word, int width, int decimals) {
  const std::string w = std::to_string(width);
  if (ReadsAsCharacter(type_word)) return "$Char" + w + ".";
  if (frame::SameNoCase(type_word, "Decimal")) return w + "." + std::to_string(decimals);
  return w + ".";
}

std::string ErrorLine(std::string_view name, bool closed) {
  std::string line = "/*** ERROR: Invalid variable " + std::string(name) + ".  Process stopped.";
  if (closed) line = CommentText(line) + " */";
  return line;
}

void FailedColumn(frame::Program& p, LineFile& out, const ResultColumn& col) {
  frame::dispmess(p, "E00005", col.name);
  out.Add(ErrorLine(col.name, true));
}

}  // namespace velk::output

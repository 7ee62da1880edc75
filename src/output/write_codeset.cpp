// The value formats file (.COD): one PROC FORMAT step with a VALUE clause per variable that has
// codes, mapping each code to its label.

#include <set>

#include "engine/value/number.h"
#include "frame/line_file.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "output/output_date.h"
#include "output/result_columns.h"
#include "output/sas_syntax.h"
#include "output/writers.h"

namespace velk::output {

using frame::DeleteOldFile;
using frame::LineFile;
namespace {

constexpr size_t kLabelMax = 200;

// The label of a code text: what follows the code and its blank.
std::string LabelOf(const std::string& text) {
  const std::string t = frame::RTrim(text);
  const size_t blank = t.find(' ');
  std::string label = blank == std::string::npos ? t : frame::AllTrim(t.substr(blank + 1));
  if (label.size() > kLabelMax) label.resize(kLabelMax);
  return label;
}

// The key by which a code counts once in its clause: numbers by their value ("01" and "1" are one
// code to the package), character codes by their text.
std::string CodeKey(const std::string& value, bool character) {
  if (!character) {
    if (auto n = engine::Number::Parse(value)) return n->Canonical().ToString();
  }
  return value;
}

void WriteClause(LineFile& out, const Catalogue& catalogue, const Variable& v,
                 const std::string& name, std::string_view language) {
  const bool character = ReadsAsCharacter(v.type_e);
  const std::string head = "   VALUE " + FormatName(name, character) + " ";
  const size_t width = static_cast<size_t>(out.width());
  std::set<std::string> seen;
  bool any = false;
  for (const Code& c : catalogue.codes) {
    if (c.set != v.codeset || c.range) continue;
    const std::string value = frame::RTrim(c.value);
    if (!seen.insert(CodeKey(value, character)).second) continue;
    std::string line =
        (any ? std::string(head.size(), ' ') : head) + (character ? Quoted(value) : value) + " = ";
    line += Quoted(LabelOf(InLanguage(language, c.text_e, c.text_f)),
                   width > line.size() ? width - line.size() : 2);
    out.Add(line);
    any = true;
  }
  if (any) out.Add("   ;");
}

}  // namespace

void writecodeset(frame::Program& p, const OutputQuery& q) {
  frame::dispmess(p, "I00044", {}, true);
  LineFile out(p, "X1ACSET", 254);
  const Catalogue catalogue = ReadCatalogue(p);
  const std::string file = q.File(".COD");
  DeleteOldFile(file);

  WriteCommentBox(out, "/* Codesets/Les codes:" + std::string(48, ' ') + "*/", file, OutputDate(p));
  out.Blank();
  out.Add("PROC FORMAT;");

  WalkColumns(
      p, catalogue, q.result, true,
      [&](const ResultColumn&, const ColumnVariable& found) {
        if (!found.variable->codeset.empty()) {
          WriteClause(out, catalogue, *found.variable, found.name, q.language);
        }
      },
      [&](const ResultColumn& col, const ColumnVariable& found) {
        frame::dispmess(p, "E00005", col.name);
        const char* stop = found.how == Resolved::kNotAWeight
                               ? ".  Process stopped./Processus interrompu."
                               : ".  Process stopped/Processus interrompu.";
        out.Add("/*** ERROR: Invalid variable/ERREUR: variable inconnue " + col.name + stop +
                " */");
      });
  out.Export(file);
}

}  // namespace velk::output

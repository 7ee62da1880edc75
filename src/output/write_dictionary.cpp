// The data dictionary file (.DIC): a printable entry per variable among the result's columns, in
// the language in force.

#include <vector>

#include "engine/value/cp1252.h"
#include "frame/line_file.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "output/output_date.h"
#include "output/result_columns.h"
#include "output/sas_syntax.h"
#include "output/writers.h"

namespace velk::output {

using frame::DeleteOldFile;
using frame::Fit;
using frame::LineFile;
using frame::PadTo;
namespace {

constexpr size_t kStub = 20;
constexpr size_t kWrap = 76;  // the line's 96 less the stub

const std::string kSeparator(95, '=');

// A memo or code text as lines of at most `width` characters: broken at blanks, a line break in
// the text ending a line too, a word longer than the width cut at the width. Lines that are empty
// or blank are dropped.
std::vector<std::string> Wrap(std::string_view text, size_t width) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    std::string rest = frame::AllTrim(text.substr(from, end - from));
    while (rest.size() > width) {
      size_t cut = rest.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) {
        out.push_back(rest.substr(0, width));
        rest = frame::AllTrim(rest.substr(width));
      } else {
        out.push_back(frame::RTrim(rest.substr(0, cut)));
        rest = frame::AllTrim(rest.substr(cut + 1));
      }
    }
    if (!rest.empty()) out.push_back(rest);
    if (end == text.size()) break;
    from = end + 1;
  }
  return out;
}

// Lines of the entry under a stub: the first piece after the stub, every other one after blanks.
class Entry {
 public:
  explicit Entry(LineFile& out) : out_(out) {}
  // The stub (its text padded to the stub's width) then each text's pieces; a blank line follows
  // when anything was written.
  void Block(std::string_view stub, const std::vector<std::string>& texts) {
    bool first = true;
    for (const std::string& t : texts) {
      for (const std::string& piece : Wrap(t, kWrap)) {
        out_.Add((first ? PadTo(stub, kStub) : std::string(kStub, ' ')) + piece);
        first = false;
      }
    }
    if (!first) out_.Blank();
  }

 private:
  LineFile& out_;
};

std::string TypeText(const Variable& v, std::string_view language) {
  std::string t =
      frame::RTrim(InLanguage(language, v.type_e, v.type_f)) + "(" + std::to_string(v.width);
  if (v.decimals != 0) t += "." + std::to_string(v.decimals);
  return t + ")";
}

void WriteHeader(LineFile& out, const OutputQuery& q, bool french, const std::string& today) {
  const std::string indent(6, ' '), title(21, ' ');
  if (french) {
    out.Add("Note: Ce fichier plat s'imprimera correctement si vous utilisez une police ");
    out.Add(indent + "de caract\xE8re de largeur fixe (par exemple: Courier).");
    out.Add(indent +
            "Utilisez une taille de caract\xE8res de 8 pts pour avoir une impression en longueur.");
    out.Add(indent +
            "Utilisez une taille de caract\xE8res de 10 pts pour avoir une impression en largeur.");
    out.Blank();
    out.Add(title + "Tavoria");
    out.Add(title +
            "Dictionnaire de donn\xE9"
            "es pour " +
            q.queryname);
    out.Add(title + "Date de l'extraction (aaaa/mm/jj): " + today);
  } else {
    out.Add(
        "Note: This flat file will print correctly by using a fixed-width font (e.g. Courier).");
    out.Add(indent + "For portrait orientation, use size 8 pts.");
    out.Add(indent + "For landscape orientation, you can use 10 pts.");
    out.Blank();
    out.Add(title + "Velkora");
    out.Add(title + "Data Dictionary for " + engine::Cp1252Upper(q.queryname));
    out.Add(title + "Date of retrieval (yyyy/mm/dd): " + today);
  }
  out.Blank();
  out.Add(kSeparator);
  out.Blank();
}

void WriteEntry(LineFile& out, const Catalogue& catalogue, const Variable& v,
                const std::string& name, std::string_view language, bool french) {
  std::string id = "Variable:" + std::string(11, ' ') + Fit(engine::Cp1252Upper(name), 13) +
                   Fit(TypeText(v, language), 20);
  const std::string format = frame::RTrim(InLanguage(language, v.format_e, v.format_f));
  if (!format.empty()) id += "Format: " + format;
  out.Add(id);
  out.Blank();
  const std::string longname = frame::RTrim(InLanguage(language, v.long_e, v.long_f));
  out.Add(french ? "Long nom:" + std::string(11, ' ') + longname
                 : "Long variable name: " + longname);
  out.Blank();

  Entry entry(out);
  entry.Block("Description:", {InLanguage(language, v.desc_e, v.desc_f)});
  entry.Block("Population:", {InLanguage(language, v.pop_e, v.pop_f)});
  entry.Block(french ? "Gamme:" : "Range:", {v.crange});
  // Codes are keyed by the variable's name.
  std::vector<std::string> ordinary, reserved;
  for (const Code& c : catalogue.codes) {
    if (c.set != v.name) continue;
    const std::string text = frame::RTrim(InLanguage(language, c.text_e, c.text_f));
    if (c.rsvflg == "1") {
      reserved.push_back(text);
    } else if (c.rsvflg == "0" && !c.range) {
      ordinary.push_back(text);
    }
  }
  entry.Block("Codes:", ordinary);
  entry.Block(french ? "Codes r\xE9serv\xE9s:" : "Reserved Codes:", reserved);
  out.Add(kSeparator);
  out.Blank();
}

}  // namespace

void writedictionary(frame::Program& p, const OutputQuery& q) {
  frame::dispmess(p, "I00045", {}, true);
  LineFile out(p, "X1ADICT", 96);
  const std::string file = q.File(".DIC");
  DeleteOldFile(file);
  const Catalogue catalogue = ReadCatalogue(p);
  const bool french = frame::SameNoCase(q.language, "F");

  WriteHeader(out, q, french, OutputDate(p));
  WalkColumns(
      p, catalogue, q.result, true,
      [&](const ResultColumn&, const ColumnVariable& found) {
        WriteEntry(out, catalogue, *found.variable, found.name, q.language, french);
      },
      [&](const ResultColumn&, const ColumnVariable& found) {
        frame::dispmess(p, "E00005", found.name);
        out.Add(ErrorLine(found.name, false));
      });
  out.Export(file);
}

}  // namespace velk::output

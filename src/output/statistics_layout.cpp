/*
 * Builds the text lines of a statistics block from plain strings and exact sums, keeping no state
 * between calls. Small field builders pad numbers to fixed widths, and the heading and row
 * builders join them with counted blanks, so headings and figures line up only while both use the
 * same counts. Widths are counted in bytes, which works because French text is converted to one
 * byte per character before it is measured or padded.
 */
#include "output/statistics_layout.h"

#include "engine/value/cp1252.h"
#include "frame/text.h"

namespace velk::output {
namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

}  // namespace

// Trailing blanks are ignored, but case matters: "E  " gives English, "e" gives French.
Language LanguageOf(std::string_view gclanguage) {
  return frame::RTrim(gclanguage) == "E" ? Language::kEnglish : Language::kFrench;
}

std::string InLanguage(Language l, std::string_view en, std::string_view fr) {
  if (l == Language::kEnglish) return std::string(en);
  // If the conversion yields nothing, the UTF-8 bytes are returned unchanged.
  return engine::Utf8ToCp1252(fr).value_or(std::string(fr));
}

std::string Separator() { return std::string(95, '='); }

std::string RightAligned(std::string_view text, size_t width) {
  // Must come before the subtraction, which is unsigned and would wrap for a longer text.
  if (text.size() >= width) return std::string(text);
  return Blanks(width - text.size()) + std::string(text);
}

std::string FrequencyField(int64_t n) { return RightAligned(Exact::Int(n).Format(0, true), 11); }

std::string EstimateField(const Exact& sum) { return RightAligned(sum.Format(0, true), 13); }

std::string PercentField(const Exact& part, const Exact& whole) {
  // Avoids dividing by zero; the five blanks keep the line's length. Otherwise 1 of 8 gives "
  // 12.5".
  if (whole.IsZero()) return Blanks(5);
  return RightAligned(Exact::Quotient(part, whole, 1, 100).Format(1), 5);
}

std::vector<std::string> IdentificationLines(Language l, const Identification& id) {
  std::string line1 =
      "Variable: " + engine::Cp1252Upper(id.column) + " - " + frame::RTrim(id.long_name);
  std::string type = frame::RTrim(id.type_word) + "(" + id.type_detail + ")";
  std::string line2 = InLanguage(l, "Reference year ", "Année de référence ") + id.refyear +
                      Blanks(3) + type + Blanks(3) +
                      InLanguage(l, "Weight field = ", "Variable de poids = ") +
                      engine::Cp1252Upper(frame::RTrim(id.weight));
  return {line1, line2};
}

std::vector<std::string> HeadingLines(Language l) {
  if (l == Language::kEnglish) {
    return {kBlankLine, Blanks(55) + "Unweighted" + Blanks(8) + "Weighted" + Blanks(7) + "%",
            Blanks(56) + "Frequency" + Blanks(8) + "Estimate" + Blanks(4) + "Weighted"};
  }
  return {kBlankLine,
          Blanks(55) + InLanguage(l, "", "Fréquence") + Blanks(10) + InLanguage(l, "", "Estimé") +
              Blanks(8) + "%",
          Blanks(53) + InLanguage(l, "", "non pondérée") + Blanks(9) +
              InLanguage(l, "", "pondéré") + Blanks(4) + InLanguage(l, "", "pondéré")};
}

std::vector<std::string> LabelPieces(std::string_view label) {
  constexpr size_t kPiece = 50;
  constexpr size_t kMaxPieces = 10;
  std::string rest = frame::RTrim(label);
  std::vector<std::string> pieces;
  while (rest.size() > kPiece && pieces.size() < kMaxPieces) {
    // Only the first 50 bytes are searched, and the blank or comma found stays with its piece.
    // Without one, the cut falls at 50, so 120 unbroken characters give 50, 50 and 20. At least
    // one byte is taken each time, so the loop ends.
    size_t k = std::string_view(rest).substr(0, kPiece).find_last_of(" ,");
    size_t take = k == std::string::npos ? kPiece : k + 1;
    pieces.push_back(rest.substr(0, take));
    rest.erase(0, take);
  }
  // After ten pieces, whatever remains of the label is dropped.
  if (pieces.size() < kMaxPieces) pieces.push_back(rest);
  return pieces;
}

void AppendRow(std::vector<std::string>& out, std::string_view label, int64_t frequency,
               const Exact& estimate, const Exact& total) {
  std::vector<std::string> pieces = LabelPieces(label);
  std::string first = pieces.front();
  // Pads only, since no piece exceeds 50. The frequency then ends at column 65, the estimate at 81
  // and the percentage at 91.
  first.resize(50, ' ');
  out.push_back(first + Blanks(4) + FrequencyField(frequency) + Blanks(3) +
                EstimateField(estimate) + Blanks(5) + PercentField(estimate, total));
  for (size_t i = 1; i < pieces.size(); ++i) out.push_back(Blanks(9) + pieces[i]);
}

void AppendEnd(std::vector<std::string>& out) {
  out.push_back(Separator());
  out.push_back(kBlankLine);
}

}  // namespace velk::output

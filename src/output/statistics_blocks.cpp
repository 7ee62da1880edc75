/*
 * Turns a column's values and row weights into the text lines of its statistics block. Character
 * and date columns are first gathered by value, then written as tables whose percentages are taken
 * of the weight counted in that table. A numeric column goes through a tally in a fixed order: a
 * first pass sorts rows into classes and sums the weights, the mean from those sums sets the range
 * bounds, a second pass fills the ranges, and the lines come last. The blocks open with
 * identification lines and close through AppendEnd, whether they end in figures or in a note.
 */
#include "output/statistics_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

#include "frame/text.h"

namespace velk::output {
namespace {

// `detail` is what the identification line shows beside the type word: the width for character
// data, the part's picture for a date table ("yyyy"), the length code for a number ("7.2").
Identification IdOf(const BlockContext& c, std::string detail) {
  return {.column = c.column,
          .long_name = c.variable.long_name,
          .type_word = c.variable.type_word,
          .type_detail = std::move(detail),
          .refyear = c.refyear,
          .weight = c.weight};
}

void Append(std::vector<std::string>& out, const std::vector<std::string>& lines) {
  out.insert(out.end(), lines.begin(), lines.end());
}

// The label of the first code row (ranges left out) whose value equals `value`, trailing blanks
// ignored; nothing when none does.
std::optional<std::string> LabelOf(const std::vector<CodeRow>& codes, std::string_view value) {
  const std::string v = frame::RTrim(value);
  for (const CodeRow& r : codes) {
    if (!r.range && frame::RTrim(r.value) == v) return r.label;
  }
  return std::nullopt;
}

// The number made of `digits` nines, the last `decimals` of them after the point: 4 digits with 1
// decimal give "9999", then "999.9". At least one nine is written, and the point is left out
// unless a digit would stand before it. The text starts with a digit or holds nothing but nines,
// so the result of LeadingNumber needs no check.
Exact Nines(int digits, int decimals) {
  std::string text(static_cast<size_t>(std::max(digits, 1)), '9');
  if (decimals > 0 && digits > decimals) {
    text.insert(text.size() - static_cast<size_t>(decimals), 1, '.');
  }
  Exact e;
  LeadingNumber(text, e);
  return e;
}

}  // namespace

namespace {

// Gathers a whole column into any counter with Add(value, weight), so the in-memory forms of the
// blocks share the code of the row-by-row ones. `weights` is indexed by the position in `values`
// and must be at least as long.
template <class Counts>
Counts CountsOf(std::span<const std::string> values, std::span<const Exact> weights) {
  Counts counts;
  for (size_t i = 0; i < values.size(); ++i) counts.Add(values[i], weights[i]);
  return counts;
}

struct DatePart {
  size_t at, size;
  const char* en;
  const char* fr;
};
// Offsets and sizes within the text yyyymmdd. The order fixes the index that DateCounts::part
// takes and the order of the three tables.
constexpr DatePart kDateParts[] = {{0, 4, "yyyy", "aaaa"}, {4, 2, "mm", "mm"}, {6, 2, "dd", "jj"}};

}  // namespace

std::vector<std::string> CharacterBlock(const BlockContext& c, std::span<const std::string> values,
                                        std::span<const Exact> weights) {
  return CharacterBlock(c, CountsOf<ValueCounts>(values, weights));
}

std::vector<std::string> CharacterBlock(const BlockContext& c, const ValueCounts& values) {
  const Language l = c.language;
  std::vector<std::string> out = IdentificationLines(l, IdOf(c, std::to_string(c.variable.width)));

  std::vector<std::string> codes;
  for (const CodeRow& r : c.codes) {
    if (!r.range) codes.push_back(frame::RTrim(r.value));
  }
  // Without a single non-range code there is no table to show, so the block is its identification
  // and a two-line note, and the values are not looked at.
  if (codes.empty()) {
    out.push_back(kBlankLine);
    out.push_back(InLanguage(l, "Unable to produce univariate statistics for this variable ",
                             "Il n'est pas possible de produire les statistiques univariées "
                             "pour cette"));
    out.push_back(InLanguage(l, "because no code sets exist in the metadata for this variable.",
                             "variables car il n'y a pas de codes dans les métadonnées pour "
                             "cette variable."));
    AppendEnd(out);
    return out;
  }
  // Rows come out in text order, not in the table's order, so "10" stands before "2". The sort
  // also brings equal codes together, which std::unique needs to drop them all.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

  // Index of each trimmed code in `codes`, and so of its tally in `rows`; the two vectors must
  // stay in step.
  std::unordered_map<std::string, size_t> row_of;
  for (size_t i = 0; i < codes.size(); ++i) row_of.emplace(codes[i], i);
  std::vector<Tally> rows(codes.size());
  Exact total;
  bool incomplete = false;
  for (size_t e = 0; e < values.size(); ++e) {
    const std::string& value = values.value(e);
    // Trailing blanks are cut as they were from the codes. For a value of blanks only,
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the key is the empty string, which
    // matches a blank code if there is one.
    auto it = row_of.find(value.substr(0, value.find_last_not_of(' ') + 1));
    if (it == row_of.end()) {
      // The value's weight stays out of `total` too, so the percentages are shares of the coded
      // rows and still add up to 100 when codes are missing.
      incomplete = true;
      continue;
    }
    // Added, not assigned, because values that differ in trailing blanks, such as "1" and "1 ",
    // share one row.
    rows[it->second].Add(values.tally(e));
    total += values.tally(e).estimate;
  }

  Append(out, HeadingLines(l));
  for (size_t i = 0; i < codes.size(); ++i) {
    // Codes that occur no row keep a line with zero figures. Where the table lists a code twice,
    // the label of its first row is shown.
    AppendRow(out, LabelOf(c.codes, codes[i]).value_or(""), rows[i].frequency, rows[i].estimate,
              total);
  }
  if (incomplete) {
    out.push_back(kBlankLine);
    out.push_back(InLanguage(l, "Univariate statistics are incomplete for this variable due to",
                             "Les statistiques univariées ne sont pas complètes pour cette"));
    out.push_back(InLanguage(l, "missing code sets in the metadata.",
                             "variable car certains de ses codes sont absents des métadonnées."));
  }
  AppendEnd(out);
  return out;
}

// Adds one row to all three parts, so each part holds the same number of rows and the same weight.
void DateCounts::Add(std::string_view value, const Exact& weight) {
  for (size_t i = 0; i < 3; ++i) {
    const DatePart& part = kDateParts[i];
    if (value.size() >= part.at + part.size) {
      parts_[i].Add(value.substr(part.at, part.size), weight);
    } else {
      // The size test comes first because substr throws when its start lies past the end. "2001"
      // gives a month of two blanks, the same as "2001    ", and "19991" gives the month "1 ". The
      // member `short_` is reused as the buffer from row to row.
      short_ = value.size() > part.at ? value.substr(part.at) : std::string_view();
      short_.resize(part.size, ' ');
      parts_[i].Add(short_, weight);
    }
  }
}

std::vector<std::string> DateBlock(const BlockContext& c, std::span<const std::string> values,
                                   std::span<const Exact> weights) {
  return DateBlock(c, CountsOf<DateCounts>(values, weights));
}

std::vector<std::string> DateBlock(const BlockContext& c, const DateCounts& values) {
  const Language l = c.language;
  std::vector<std::string> out;
  for (size_t i = 0; i < 3; ++i) {
    const DatePart& part = kDateParts[i];
    const ValueCounts& counts = values.part(i);
    Append(out, IdentificationLines(l, IdOf(c, InLanguage(l, part.en, part.fr))));
    // The ordered map puts the rows in text order, so a blank part comes before the digits.
    std::map<std::string, Tally> rows;
    Exact total;
    for (size_t e = 0; e < counts.size(); ++e) {
      rows[counts.value(e)].Add(counts.tally(e));
      total += counts.tally(e).estimate;
    }
    Append(out, HeadingLines(l));
    for (const auto& [value, tally] : rows) {
      // A part without a code row is labelled by its own text; unlike in a character block, its
      // weight still counts in the total.
      AppendRow(out, LabelOf(c.codes, value).value_or(value), tally.frequency, tally.estimate,
                total);
    }
    AppendEnd(out);
  }
  return out;
}

std::vector<std::string> NumericBlock(const BlockContext& c, std::span<const Exact> values,
                                      std::span<const Exact> weights) {
  NumericTally t(c);
  for (size_t i = 0; i < values.size(); ++i) t.Add(values[i], weights[i]);
  // The second pass is needed because the bounds depend on the mean of the whole column; it is
  // skipped when there is no distribution to fill.
  if (t.StartDistribution()) {
    for (size_t i = 0; i < values.size(); ++i) t.Distribute(values[i], weights[i]);
  }
  return t.Lines();
}

NumericTally::NumericTally(BlockContext c) : c_(std::move(c)) {
  const VariableRecord& var = c_.variable;
  // Reserved codes, in the code-set table's order; a code without a number matches nothing.
  for (const CodeRow& r : c_.codes) {
    if (!r.reserved) continue;
    Exact n;
    // A code without a number keeps its row, which stays at zero; holding it as 0 instead would
    // let it take the zero values.
    reserved_.push_back({r.label, LeadingNumber(r.value, n) ? std::optional(n) : std::nullopt, {}});
  }
  const bool decimal = frame::SameNoCase(var.type_english, "decimal");
  // The decimal point takes one character of the width: width 5 with 1 decimal gives 999.9, width
  // 3 without decimals gives 999.
  not_applicable_ = Nines(decimal || var.decimals != 0 ? var.width - 1 : var.width, var.decimals);
  na_reserved_ = std::any_of(reserved_.begin(), reserved_.end(), [&](const Reserved& r) {
    return r.code && *r.code == not_applicable_;
  });
  // The valid range "lower:upper"; a bound without a number reads as 0.
  const std::string& crange = var.crange;
  const size_t colon = crange.find(':');
  range_ok_ = colon != std::string::npos;
  if (range_ok_) {
    LeadingNumber(std::string_view(crange).substr(0, colon), lower_);
    LeadingNumber(std::string_view(crange).substr(colon + 1), upper_);
    // Only positive values are distributed, so the ranges start at 0 at the lowest. This comes
    // before the comparison: "-5:-1" becomes 0 and -1 and is refused as a range.
    if (lower_.IsNegative()) lower_ = Exact();
    range_ok_ = lower_ < upper_;
  }
}

// The order of the tests decides the class. Reserved codes come first, so a reserved 0 or a
// reserved negative number is not counted as valid, and of two codes with the same number the
// earlier takes the rows. Indexes are zero or more and the classes are negative, so one int holds
// both.
int NumericTally::Classify(const Exact& v) const {
  for (size_t k = 0; k < reserved_.size(); ++k) {
    if (reserved_[k].code && *reserved_[k].code == v) return static_cast<int>(k);
  }
  if (!na_reserved_ && v == not_applicable_) return kNotApplicable;
  return v.IsZero() ? kZero : v.IsNegative() ? kNegative : kPositive;
}

void NumericTally::Add(const Exact& value, const Tally& w) {
  // Every class counts here, as this is the base of the first table's percentages; the mean's sums
  // below take only positive and negative values.
  all_weight_ += w.estimate;
  const int kind = Classify(value);
  switch (kind) {
    case kPositive:
    case kNegative:
      (kind == kPositive ? positive_ : negative_).Add(w);
      valid_weight_ += w.estimate;
      // `w` may stand for many rows of one value, so its summed weight times the value is their
      // whole contribution.
      weighted_sum_ += w.estimate * value;
      break;
    case kZero:
      zero_.Add(w);
      break;
    case kNotApplicable:
      na_.Add(w);
      break;
    default:
      reserved_[static_cast<size_t>(kind)].tally.Add(w);
  }
}

bool NumericTally::StartDistribution() {
  // The weight is the divisor of the mean, so zero must stop here, before the quotients below.
  if (valid_weight_.IsZero() || !range_ok_) return false;
  // Bounds: the valid range's ends and nine fractions and multiples of the mean, held inside it,
  // each once.
  static constexpr int64_t kFactors[9][2] = {{1, 2},   {2, 3}, {4, 5}, {10, 11}, {1, 1},
                                             {11, 10}, {5, 4}, {3, 2}, {2, 1}};
  const int d = c_.variable.decimals;
  bounds_ = {lower_};
  for (const auto& f : kFactors) {
    // Each bound is computed from the sums and not from the rounded mean. With a mean of 100 and
    // no decimals the factors give 50, 67, 80, 91, 100, 110, 125, 150 and 200.
    Exact b = Exact::Quotient(weighted_sum_, valid_weight_, d, f[0], f[1]);
    if (b < lower_) b = lower_;
    if (b > upper_) b = upper_;
    bounds_.push_back(b);
  }
  bounds_.push_back(upper_);
  // Equal bounds are always neighbours: the factors ascend, so a positive mean gives ascending
  // bounds, and a negative one has them all raised to `lower_`. As `lower_` < `upper_`, at least
  // two bounds and one range remain.
  bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
  in_range_.assign(bounds_.size() - 1, Tally{});
  return true;
}

// Requires StartDistribution to have returned true, since `bounds_` is empty before that. Classes
// other than positive are passed over.
void NumericTally::Distribute(const Exact& v, const Tally& w) {
  if (Classify(v) != kPositive) return;
  const size_t ranges = in_range_.size();
  size_t j = ranges;
  // The first range holds both its ends and the later ones only their upper end, so a value equal
  // to a bound counts once, in the lower range. `j` left at `ranges` means that no range holds the
  // value.
  if (bounds_[0] <= v && v <= bounds_[1]) {
    j = 0;
  } else {
    for (size_t k = 1; k < ranges; ++k) {
      if (bounds_[k] < v && v <= bounds_[k + 1]) {
        j = k;
        break;
      }
    }
  }
  (j < ranges ? in_range_[j] : outside_).Add(w);
}

std::vector<std::string> NumericTally::Lines() const {
  const Language l = c_.language;
  const VariableRecord& var = c_.variable;
  const int d = var.decimals;
  // Digits before the point: 7.2 leaves 4, as the point and two decimals take 3 of the width.
  const int integer_digits = d != 0 ? var.width - 1 - d : var.width;
  std::string detail = std::to_string(var.width);
  if (d != 0) detail += "." + std::to_string(d);
  std::vector<std::string> out = IdentificationLines(l, IdOf(c_, detail));

  Append(out, HeadingLines(l));
  AppendRow(out, InLanguage(l, "Valid positive values", "Valeurs positives valides"),
            positive_.frequency, positive_.estimate, all_weight_);
  AppendRow(out, InLanguage(l, "Valid negative values", "Valeurs négatives valides"),
            negative_.frequency, negative_.estimate, all_weight_);
  AppendRow(out, InLanguage(l, "Valid zero values", "Valeurs nulles valides"), zero_.frequency,
            zero_.estimate, all_weight_);
  // Shown only when a row holds the value, whereas reserved codes below keep their rows at zero.
  if (na_.frequency > 0) {
    AppendRow(out, InLanguage(l, "Not applicable", "Sans objet"), na_.frequency, na_.estimate,
              all_weight_);
  }
  for (const Reserved& r : reserved_) {
    AppendRow(out, r.label, r.tally.frequency, r.tally.estimate, all_weight_);
  }

  if (valid_weight_.IsZero()) {
    out.push_back(kBlankLine);
    out.push_back(InLanguage(l,
                             "*** NOTE: Unable to provide Mean and Ranges due to a lack of valid "
                             "values.",
                             "*** NOTE: Ne peut fournir les moyennes et les intervalles car il "
                             "n'y a pas de valeurs valides."));
    AppendEnd(out);
    return out;
  }

  const Exact mean = Exact::Quotient(weighted_sum_, valid_weight_, d);
  out.push_back(kBlankLine);
  // Thousands are separated by commas only when the variable has room for more than three integer
  // digits: length 7.2 shows 1,234.57, while a mean of 5000 at width 3 shows no comma.
  out.push_back(InLanguage(l, "Mean value (weighted) of all valid, non-zero values",
                           "Moyenne (pondérée) de toutes les valeurs non nulles") +
                RightAligned(mean.Format(d, integer_digits > 3), 30));

  if (!range_ok_) {
    out.push_back(kBlankLine);
    out.push_back(InLanguage(
        l,
        "*** WARNING:  Unable to provide distribution by ranges due to metadata errors in the "
        "range of values.",
        "*** ATTENTION: Impossibilité de fournir la distribution par  intervalles en raison "
        "d'erreurs sur les intervalles de valeurs dans les métadonnées."));
    AppendEnd(out);
    return out;
  }

  out.push_back(kBlankLine);
  out.push_back(InLanguage(l, "Distribution of valid, positive, non-zero values",
                           "Distribution des valeurs valides, positive et non-nulles"));
  for (size_t j = 0; j < in_range_.size(); ++j) {
    // A square bracket marks the included lower end of the first range. From 0 it is round,
    // because zero values are not distributed.
    const char* open = j == 0 && !bounds_[0].IsZero() ? "[" : "(";
    // The base is the weight of all valid non-zero values, negative ones included, so the ranges
    // add up to less than 100 percent when negatives carry weight.
    AppendRow(out, open + bounds_[j].Format(d) + ", " + bounds_[j + 1].Format(d) + "]",
              in_range_[j].frequency, in_range_[j].estimate, valid_weight_);
  }
  if (outside_.frequency > 0) {
    AppendRow(out, InLanguage(l, "Out of range", "Hors champs"), outside_.frequency,
              outside_.estimate, valid_weight_);
  }
  AppendEnd(out);
  return out;
}

}  // namespace velk::output

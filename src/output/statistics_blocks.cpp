#include "output/statistics_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

#include "frame/text.h"

namespace velk::output {
namespace {

struct Tally {
  int64_t frequency = 0;
  Exact estimate;
  void Add(const Exact& w) {
    ++frequency;
    estimate += w;
  }
};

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

std::vector<std::string> CharacterBlock(const BlockContext& c, std::span<const std::string> values,
                                        std::span<const Exact> weights) {
  const Language l = c.language;
  std::vector<std::string> out = IdentificationLines(l, IdOf(c, std::to_string(c.variable.width)));

  std::vector<std::string> codes;
  for (const CodeRow& r : c.codes) {
    if (!r.range) codes.push_back(frame::RTrim(r.value));
  }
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
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

  std::unordered_map<std::string, size_t> row_of;
  for (size_t i = 0; i < codes.size(); ++i) row_of.emplace(codes[i], i);
  std::vector<Tally> rows(codes.size());
  Exact total;
  bool incomplete = false;
  std::string key;
  for (size_t i = 0; i < values.size(); ++i) {
    key.assign(values[i]);
    key.erase(key.find_last_not_of(' ') + 1);
    auto it = row_of.find(key);
    if (it == row_of.end()) {
      incomplete = true;
      continue;
    }
    rows[it->second].Add(weights[i]);
    total += weights[i];
  }

  Append(out, HeadingLines(l));
  for (size_t i = 0; i < codes.size(); ++i) {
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

std::vector<std::string> DateBlock(const BlockContext& c, std::span<const std::string> values,
                                   std::span<const Exact> weights) {
  const Language l = c.language;
  struct Part {
    size_t at, size;
    const char* en;
    const char* fr;
  };
  static constexpr Part kParts[] = {{0, 4, "yyyy", "aaaa"}, {4, 2, "mm", "mm"}, {6, 2, "dd", "jj"}};
  std::vector<std::string> out;
  for (const Part& part : kParts) {
    Append(out, IdentificationLines(l, IdOf(c, InLanguage(l, part.en, part.fr))));
    std::map<std::string, Tally> rows;
    Exact total;
    std::string key;
    for (size_t i = 0; i < values.size(); ++i) {
      key = values[i].size() > part.at ? values[i].substr(part.at, part.size) : std::string();
      key.resize(part.size, ' ');
      rows[key].Add(weights[i]);
      total += weights[i];
    }
    Append(out, HeadingLines(l));
    for (const auto& [value, tally] : rows) {
      AppendRow(out, LabelOf(c.codes, value).value_or(value), tally.frequency, tally.estimate,
                total);
    }
    AppendEnd(out);
  }
  return out;
}

std::vector<std::string> NumericBlock(const BlockContext& c, std::span<const Exact> values,
                                      std::span<const Exact> weights) {
  const Language l = c.language;
  const VariableRecord& var = c.variable;
  const int d = var.decimals;
  const int integer_digits = d != 0 ? var.width - 1 - d : var.width;
  std::string detail = std::to_string(var.width);
  if (d != 0) detail += "." + std::to_string(d);
  std::vector<std::string> out = IdentificationLines(l, IdOf(c, detail));

  // Reserved codes, in the code-set table's order; a code without a number matches nothing.
  struct Reserved {
    std::string label;
    std::optional<Exact> code;
    Tally tally;
  };
  std::vector<Reserved> reserved;
  for (const CodeRow& r : c.codes) {
    if (!r.reserved) continue;
    Exact n;
    reserved.push_back({r.label, LeadingNumber(r.value, n) ? std::optional(n) : std::nullopt, {}});
  }
  const bool decimal = frame::SameNoCase(c.variable.type_english, "decimal");
  const Exact not_applicable = Nines(decimal || d != 0 ? var.width - 1 : var.width, d);
  const bool na_reserved = std::any_of(reserved.begin(), reserved.end(), [&](const Reserved& r) {
    return r.code && *r.code == not_applicable;
  });

  // What each row is: a reserved code's index, or one of the classes below.
  constexpr int kPositive = -1, kNegative = -2, kZero = -3, kNotApplicable = -4;
  auto classify = [&](const Exact& v) {
    for (size_t k = 0; k < reserved.size(); ++k) {
      if (reserved[k].code && *reserved[k].code == v) return static_cast<int>(k);
    }
    if (!na_reserved && v == not_applicable) return kNotApplicable;
    return v.IsZero() ? kZero : v.IsNegative() ? kNegative : kPositive;
  };

  Tally positive, negative, zero, na;
  Exact all_weight, valid_weight, weighted_sum;
  std::vector<int> kind(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const Exact& w = weights[i];
    all_weight += w;
    kind[i] = classify(values[i]);
    switch (kind[i]) {
      case kPositive:
      case kNegative:
        (kind[i] == kPositive ? positive : negative).Add(w);
        valid_weight += w;
        weighted_sum += w * values[i];
        break;
      case kZero:
        zero.Add(w);
        break;
      case kNotApplicable:
        na.Add(w);
        break;
      default:
        reserved[static_cast<size_t>(kind[i])].tally.Add(w);
    }
  }

  Append(out, HeadingLines(l));
  AppendRow(out, InLanguage(l, "Valid positive values", "Valeurs positives valides"),
            positive.frequency, positive.estimate, all_weight);
  AppendRow(out, InLanguage(l, "Valid negative values", "Valeurs négatives valides"),
            negative.frequency, negative.estimate, all_weight);
  AppendRow(out, InLanguage(l, "Valid zero values", "Valeurs nulles valides"), zero.frequency,
            zero.estimate, all_weight);
  if (na.frequency > 0) {
    AppendRow(out, InLanguage(l, "Not applicable", "Sans objet"), na.frequency, na.estimate,
              all_weight);
  }
  for (const Reserved& r : reserved) {
    AppendRow(out, r.label, r.tally.frequency, r.tally.estimate, all_weight);
  }

  if (valid_weight.IsZero()) {
    out.push_back(kBlankLine);
    out.push_back(InLanguage(l,
                             "*** NOTE: Unable to provide Mean and Ranges due to a lack of valid "
                             "values.",
                             "*** NOTE: Ne peut fournir les moyennes et les intervalles car il "
                             "n'y a pas de valeurs valides."));
    AppendEnd(out);
    return out;
  }

  const Exact mean = Exact::Quotient(weighted_sum, valid_weight, d);
  out.push_back(kBlankLine);
  out.push_back(InLanguage(l, "Mean value (weighted) of all valid, non-zero values",
                           "Moyenne (pondérée) de toutes les valeurs non nulles") +
                RightAligned(mean.Format(d, integer_digits > 3), 30));

  // The valid range "lower:upper"; a bound without a number reads as 0.
  const std::string& crange = c.variable.crange;
  const size_t colon = crange.find(':');
  Exact lower, upper;
  if (colon != std::string::npos) {
    LeadingNumber(std::string_view(crange).substr(0, colon), lower);
    LeadingNumber(std::string_view(crange).substr(colon + 1), upper);
    if (lower.IsNegative()) lower = Exact();
  }
  if (colon == std::string::npos || !(lower < upper)) {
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

  // Bounds: the valid range's ends and nine fractions and multiples of the mean, held inside it,
  // each once.
  static constexpr int64_t kFactors[9][2] = {{1, 2},   {2, 3}, {4, 5}, {10, 11}, {1, 1},
                                             {11, 10}, {5, 4}, {3, 2}, {2, 1}};
  std::vector<Exact> bounds{lower};
  for (const auto& f : kFactors) {
    Exact b = Exact::Quotient(weighted_sum, valid_weight, d, f[0], f[1]);
    if (b < lower) b = lower;
    if (b > upper) b = upper;
    bounds.push_back(b);
  }
  bounds.push_back(upper);
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

  const size_t ranges = bounds.size() - 1;
  std::vector<Tally> in_range(ranges);
  Tally outside;
  for (size_t i = 0; i < values.size(); ++i) {
    if (kind[i] != kPositive) continue;
    const Exact& v = values[i];
    size_t j = ranges;
    if (bounds[0] <= v && v <= bounds[1]) {
      j = 0;
    } else {
      for (size_t k = 1; k < ranges; ++k) {
        if (bounds[k] < v && v <= bounds[k + 1]) {
          j = k;
          break;
        }
      }
    }
    (j < ranges ? in_range[j] : outside).Add(weights[i]);
  }

  out.push_back(kBlankLine);
  out.push_back(InLanguage(l, "Distribution of valid, positive, non-zero values",
                           "Distribution des valeurs valides, positive et non-nulles"));
  for (size_t j = 0; j < ranges; ++j) {
    const char* open = j == 0 && !bounds[0].IsZero() ? "[" : "(";
    AppendRow(out, open + bounds[j].Format(d) + ", " + bounds[j + 1].Format(d) + "]",
              in_range[j].frequency, in_range[j].estimate, valid_weight);
  }
  if (outside.frequency > 0) {
    AppendRow(out, InLanguage(l, "Out of range", "Hors champs"), outside.frequency,
              outside.estimate, valid_weight);
  }
  AppendEnd(out);
  return out;
}

}  // namespace velk::output

/*
 * Builds the fixed texts of a report section as vectors of lines in print order, from values the
 * caller passes in; it reads no table and writes no file. Wording follows the language, through
 * InLanguage or through a branch where the two texts differ in their number of lines. The counts
 * and the notes open with a blank line and share one closing, while the titles end with a blank
 * line or with the restrictions.
 */
#include "output/statistics_section.h"

#include "engine/value/cp1252.h"
#include "frame/text.h"

namespace velk::output {
namespace {

const std::string kIndent(21, ' ');

// Adds three lines: blank, separator, blank. It appends to what the caller has built so far, so it
// has to be the caller's last step.
void AppendClosing(std::vector<std::string>& out) {
  out.push_back(kBlankLine);
  out.push_back(Separator());
  out.push_back(kBlankLine);
}

}  // namespace

// Gives 12 lines in English and 13 in French, whose printing note takes four lines instead of
// three. Restrictions add a heading and one line each: two of them make an English title of 12 + 1
// + 2 = 15 lines.
std::vector<std::string> TitleLines(const SectionTitle& t) {
  const Language l = t.language;
  const bool en = l == Language::kEnglish;
  // As wide as "Note: ", so that the note's further lines start under its text.
  const std::string six(6, ' ');
  std::vector<std::string> out;
  if (en) {
    out = {"Note: This flat file will print correctly by using a fixed-width font (e.g. Courier).",
           six + "For portrait orientation, use size 8 pts.",
           six + "For landscape orientation, you can use 10 pts."};
  } else {
    out = {InLanguage(l, "",
                      "Note: Ce fichier plat s'imprimera correctement si vous utilisez une "
                      "police "),
           six + InLanguage(l, "", "de caractère de largeur fixe (par exemple: Courier)."),
           six + InLanguage(l, "",
                            "Utilisez une taille de caractères de 8 pts pour avoir une "
                            "impression en longueur."),
           six + InLanguage(l, "",
                            "Utilisez une taille de caractères de 10 pts pour avoir une "
                            "impression en largeur.")};
  }
  out.push_back(kBlankLine);
  out.push_back(kIndent + InLanguage(l, "Velkora", "Tavoria"));
  // Only the English title puts the query's name in capitals; otherwise it is printed as given.
  out.push_back(kIndent +
                InLanguage(l, "Univariate Statistics for ", "Statistiques Univariées pour ") +
                (en ? engine::Cp1252Upper(t.query) : t.query));
  out.push_back(
      kIndent +
      InLanguage(l, "Date of retrieval (yyyy/mm/dd): ", "Date de l'extraction (aaaa/mm/jj): ") +
      t.today);
  out.push_back(kBlankLine);
  out.push_back(kIndent + InLanguage(l, "Unit of Analysis: ", "Unité d'analyse: ") +
                frame::RTrim(t.unit));
  out.push_back(kIndent + InLanguage(l, "Type of Analysis: ", "Type d'analyse: ") +
                (t.longitudinal ? InLanguage(l, "Longitudinal", "Longitudinale")
                                : InLanguage(l, "CrossSectional", "Transversale")));
  out.push_back(kIndent +
                InLanguage(l, "Reference year(s) for retrieval: ",
                           "Année(s) de référence de l'extraction: ") +
                t.years);
  out.push_back(kBlankLine);
  // Without restrictions the heading is left out too.
  if (!t.restrictions.empty()) {
    out.push_back(kIndent + "Restrictions:");
    for (const Restriction& r : t.restrictions) {
      // Three blanks deeper than the heading. The connector is not trimmed, so the first row's
      // blanks are printed as well.
      out.push_back(std::string(24, ' ') + r.and_or + " " + r.line);
    }
  }
  return out;
}

std::vector<std::string> NoDataLines(Language l) {
  std::vector<std::string> out{kBlankLine};
  out.push_back(InLanguage(l,
                           "*** WARNING:  No data available, so unable to produce Univariate "
                           "Statistics.  Stopping generation of report.",
                           "*** ATTENTION: Interruption du rapport des statistiques univariées "
                           "car aucune donnée n'est disponible."));
  AppendClosing(out);
  return out;
}

std::vector<std::string> CountLines(Language l, int64_t records, const Exact& weight_sum,
                                    bool longitudinal, const std::string& year) {
  std::vector<std::string> out{kBlankLine};
  // Within a language both labels are padded to the same length and both numbers are right-aligned
  // in 13 places, so the figures end in one column; rewording one label alone would shift its
  // number.
  out.push_back(InLanguage(l, "Number of records on file              = ",
                           "Nombre d'enregistrements du fichier                    = ") +
                RightAligned(Exact::Int(records).Format(0, true), 13));
  out.push_back(InLanguage(l, "Sum of weights for all records on file = ",
                           "Somme des poids de tous les enregistrements du fichier = ") +
                RightAligned(weight_sum.Format(0, true), 13));
  // The year is used only here; for a cross-sectional query its value has no effect.
  if (longitudinal) {
    out.push_back(kBlankLine);
    out.push_back(
        InLanguage(l, "* NOTE:  Longitudinal weight used in weighted estimates is that from year ",
                   "* NOTE:  les estimés pondérés sont produits à l'aide du poids longitudinal de "
                   "l'année ") +
        year);
  }
  AppendClosing(out);
  return out;
}

std::vector<std::string> IdentifiersNote(Language l) {
  std::vector<std::string> out{kBlankLine};
  if (l == Language::kEnglish) {
    out.push_back("No univariate statistics output because all chosen variables are identifiers.");
  } else {
    out.push_back(InLanguage(l, "",
                             "Aucune statistique univariée ne fut produite car les "
                             "variables choisies"));
    out.push_back("sont toutes des identificateurs.");
  }
  AppendClosing(out);
  return out;
}

}  // namespace velk::output

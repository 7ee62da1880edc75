// The blocks of the univariate statistics report on hand-made columns: the figures, the
// pictures and the notes, with the catalogue's and the survey's edge cases.
#include "output/statistics_blocks.h"

#include <gtest/gtest.h>

#include <ostream>

#include "engine/value/cp1252.h"
#include "output/statistics_section.h"

namespace velk::output {
namespace {

// The expectation reports the offending text and lets the test go on; an ASSERT could not be used
// here, as it returns without a value.
Exact N(std::string_view text) {
  Exact e;
  EXPECT_TRUE(LeadingNumber(text, e)) << text;
  return e;
}

std::vector<Exact> Ns(std::initializer_list<const char*> texts) {
  std::vector<Exact> out;
  for (const char* t : texts) out.push_back(N(t));
  return out;
}

// A context for a variable of this type and length code ("7.2": width 7, 2 decimals).
BlockContext Context(std::string type, std::string length, std::vector<CodeRow> codes = {},
                     std::string crange = "") {
  // Without a point `find` gives npos, so the whole text is the width and the decimals are 0. The
  // type serves both as the word shown and as the English word the tally compares with "decimal".
  const size_t point = length.find('.');
  return {
      .column = "v1",
      .refyear = "1999",
      .weight = "icswt26",
      .variable = {.name = "v1",
                   .long_name = "A variable",
                   .type_word = type,
                   .type_english = type,
                   .width = std::stoi(length.substr(0, point)),
                   .decimals = point == std::string::npos ? 0 : std::stoi(length.substr(point + 1)),
                   .crange = std::move(crange)},
      .codes = std::move(codes)};
}

// One table row as the blocks print it: the label filled or cut to 50 bytes, then frequency,
// estimate and percent right-aligned in 11, 13 and 5 characters. The first 65 characters are the
// label, the gap of 4 and the frequency, which the cases with oversized estimates rely on when
// they cut the row there.
std::string Detail(std::string label, std::string freq, std::string est, std::string pct) {
  label.resize(50, ' ');
  return label + "    " + RightAligned(freq, 11) + "   " + RightAligned(est, 13) + "     " +
         RightAligned(pct, 5);
}

// The lines of a block from its first detail line (after the headings) to the separator.
std::vector<std::string> Body(const std::vector<std::string>& lines, size_t from = 0) {
  // A heading is recognised by its 53 leading blanks. A row with an empty label starts with as
  // many, so `from` must lie before the headings of the table wanted.
  size_t at = from;
  while (at < lines.size() && !lines[at].starts_with(std::string(53, ' '))) ++at;
  // If no heading was found, this moves past the end, the loop below does not run and the empty
  // result fails the comparison instead of reading outside the vector.
  at += 2;  // the two heading lines
  std::vector<std::string> out;
  while (at < lines.size() && lines[at] != Separator()) out.push_back(lines[at++]);
  return out;
}

// The blocks' percentages, means and bounds all rest on this rounding, so ties, signs and
// quotients are pinned here apart from any table.
TEST(Exact, RoundsHalvesAwayFromZeroAndGroups) {
  EXPECT_EQ(N("2.5").Format(0), "3");
  EXPECT_EQ(N("-2.5").Format(0), "-3");
  EXPECT_EQ(N("0.04").Format(1), "0.0");
  // A negative number that rounds to zero loses its sign.
  EXPECT_EQ(N("-0.04").Format(1), "0.0");
  EXPECT_EQ(N("1234567").Format(0, true), "1,234,567");
  // A tie in the third decimal goes up to .57, which holds only if 1234.565 is kept as a decimal
  // number and not as a nearby binary one.
  EXPECT_EQ(N("1234.565").Format(2, true), "1,234.57");
  // 100 / 1.1 is 90.909..., which rounds to 91.
  EXPECT_EQ(Exact::Quotient(N("100"), N("1.1"), 0).Format(0), "91");
  // The last two arguments scale the quotient: 200 / 2 is 100, and two thirds of it, 66.67, rounds
  // to 67. The range bounds are made this way.
  EXPECT_EQ(Exact::Quotient(N("200"), N("2"), 0, 2, 3).Format(0), "67");
  Exact e;
  // Text without a number at its start must be refused and not read as 0, or a reserved code such
  // as "NA" would take the zero values.
  EXPECT_FALSE(LeadingNumber("NA", e));
  EXPECT_FALSE(LeadingNumber("  ", e));
  // Blanks before the number and text after it are passed over, so a code value that carries its
  // label still gives its number.
  EXPECT_TRUE(LeadingNumber(" 998 Not stated", e));
  EXPECT_EQ(e.Format(0), "998");
}

TEST(LabelPieces, CutsAfterTheLastCommaOrBlank) {
  const std::string fifty(50, 'x');
  // Exactly 50 characters still fit in one piece.
  EXPECT_EQ(LabelPieces(fifty), std::vector<std::string>{fifty});
  // The comma ends the piece; the blank after it, the 51st character, begins the next.
  const std::string comma = std::string(49, 'a') + ", " + std::string(9, 'b');
  EXPECT_EQ(LabelPieces(comma),
            (std::vector<std::string>{std::string(49, 'a') + ",", " " + std::string(9, 'b')}));
  // The comma is the 45th character and the blank the 46th. The 50th falls among the b's, so the
  // cut goes back to just after the blank, which stays with the first piece.
  const std::string blank = std::string(44, 'a') + ", " + std::string(14, 'b');
  EXPECT_EQ(LabelPieces(blank),
            (std::vector<std::string>{std::string(44, 'a') + ", ", std::string(14, 'b')}));
  // With no comma or blank to cut after, the piece is cut hard at 50.
  const std::string solid(60, 'z');
  EXPECT_EQ(LabelPieces(solid),
            (std::vector<std::string>{std::string(50, 'z'), std::string(10, 'z')}));
  // A blank label still yields one piece, so its row has a line to be printed on.
  EXPECT_EQ(LabelPieces("   "), std::vector<std::string>{""});
  // Pieces of 50 would make 12 of these 600 characters; ten come back.
  EXPECT_EQ(LabelPieces(std::string(600, 'q')).size(), 10u);
}

TEST(CharacterBlock, CountsEveryCodeAndLeavesOutValuesWithoutOne) {
  // The codes mix the cases that matter: "1 " with a trailing blank, a reserved code, which a
  // character block treats like any other, and a range, which gets no row.
  BlockContext c = Context("Character", "2",
                           {{"1 ", "1 One", false, false},
                            {"2", "2 Two", false, false},
                            {"9", "9 Not applicable", false, true},
                            {"1:9", "1:9 a range", true, false}});
  std::vector<std::string> values{"1 ", "1 ", "2 "};
  std::vector<Exact> weights = Ns({"10", "30", "60"});
  std::vector<std::string> lines = CharacterBlock(c, values, weights);
  EXPECT_EQ(lines[0], "Variable: V1 - A variable");
  EXPECT_EQ(lines[1], "Reference year 1999   Character(2)   Weight field = ICSWT26");
  // Code 1 gathers 10 + 30 = 40 of a total weight of 100. Code 9 occurs in no row and is still
  // listed, with zeros.
  EXPECT_EQ(Body(lines), (std::vector<std::string>{Detail("1 One", "2", "40", " 40.0"),
                                                   Detail("2 Two", "1", "60", " 60.0"),
                                                   Detail("9 Not applicable", "0", "0", "  0.0")}));
  EXPECT_EQ(lines.back(), " ");
  EXPECT_EQ(lines[lines.size() - 2], Separator());

  // "3 " has no code. Were its weight of 1000 in the total, the first row would fall from 40.0 to
  // 3.6 percent.
  values.push_back("3 ");
  weights.push_back(N("1000"));
  lines = CharacterBlock(c, values, weights);
  EXPECT_EQ(Body(lines)[0], Detail("1 One", "2", "40", " 40.0"));
  // Counted from the end: two lines of note, the separator and the closing blank line.
  EXPECT_EQ(lines[lines.size() - 4],
            "Univariate statistics are incomplete for this variable due to");
}

// "01" and "1" are different codes, since values are compared as text. Both weights are 0, so the
// total is 0 and the percent is left blank, while the frequencies still show.
TEST(CharacterBlock, MatchesWholeValuesAndShowsNoPercentOfNothing) {
  BlockContext c =
      Context("Character", "2", {{"01", "01 One", false, false}, {"1", "1 x", false, false}});
  std::vector<std::string> values{"01", "1 "};
  std::vector<Exact> weights = Ns({"0", "0"});
  EXPECT_EQ(
      Body(CharacterBlock(c, values, weights)),
      (std::vector<std::string>{Detail("01 One", "1", "0", ""), Detail("1 x", "1", "0", "")}));

  // A variable without codes gives the note in place of a table, whatever the values are.
  BlockContext none = Context("Character", "2");
  none.language = Language::kFrench;
  std::vector<std::string> lines = CharacterBlock(none, values, weights);
  // Two identification lines, a blank one, two lines of note, the separator and the last blank
  // line. It is an ASSERT because the lines below index into the vector.
  ASSERT_EQ(lines.size(), 7u);
  // The expected text is converted because the blocks' lines are in Windows-1252, while the
  // literals here are UTF-8.
  EXPECT_EQ(lines[1], *engine::Utf8ToCp1252(
                          "Année de référence 1999   Character(2)   Variable de poids = ICSWT26"));
  EXPECT_EQ(lines[4], *engine::Utf8ToCp1252("variables car il n'y a pas de codes dans les "
                                            "métadonnées pour cette variable."));
}

TEST(DateBlock, TabulatesYearsMonthsAndDays) {
  // Only "01" has a label, so the month table shows a labelled row beside rows that stand for
  // themselves.
  BlockContext c = Context("Date", "8", {{"01", "01 January", false, false}});
  // The last value has a year but blank month and day; its weight of 0 lets it appear in the
  // frequencies without moving the percentages.
  std::vector<std::string> values{"19990115", "19990220", "20000115", "2001    "};
  std::vector<Exact> weights = Ns({"1", "1", "2", "0"});
  std::vector<std::string> lines = DateBlock(c, values, weights);
  EXPECT_EQ(lines[1], "Reference year 1999   Date(yyyy)   Weight field = ICSWT26");
  // The total weight is 4. The year 1999 has two rows of weight 1 and 2000 one row of weight 2,
  // hence 50.0 for both.
  EXPECT_EQ(Body(lines), (std::vector<std::string>{Detail("1999", "2", "2", " 50.0"),
                                                   Detail("2000", "1", "2", " 50.0"),
                                                   Detail("2001", "1", "0", "  0.0")}));
  // Each of the three tables repeats the identification, so the next copy of the first line marks
  // where the next table starts. The search begins two lines on to step over the current one.
  size_t month = std::find(lines.begin() + 2, lines.end(), lines[0]) - lines.begin();
  // The blank month sorts first and shows an empty label. January adds the weights 1 and 2 of two
  // different years: 3 of 4 is 75.0.
  EXPECT_EQ(Body(lines, month), (std::vector<std::string>{Detail("", "1", "0", "  0.0"),
                                                          Detail("01 January", "2", "3", " 75.0"),
                                                          Detail("02", "1", "1", " 25.0")}));
  // Starting after the month table's own identification lines finds the third table.
  size_t day = std::find(lines.begin() + month + 2, lines.end(), lines[0]) - lines.begin();
  EXPECT_EQ(lines[day + 1], "Reference year 1999   Date(dd)   Weight field = ICSWT26");
  EXPECT_EQ(Body(lines, day), (std::vector<std::string>{Detail("", "1", "0", "  0.0"),
                                                        Detail("15", "2", "3", " 75.0"),
                                                        Detail("20", "1", "1", " 25.0")}));
}

// One column and the lines expected for it. `values` and `weights` are written as text, read by N
// and must be equally long; `crange` is given raw so that faulty ranges can be tried. `name`
// becomes part of the test's name, so it may hold letters and digits only.
struct NumericCase {
  const char* name;
  const char* type;
  const char* length;
  const char* crange;
  std::vector<CodeRow> codes;
  std::vector<const char*> values;
  std::vector<const char*> weights;
  std::vector<std::string> expected;  // the lines after the headings of table 1
};

// Shown as the case it is in test names.
void PrintTo(const NumericCase& c, std::ostream* os) { *os << c.name; }

// The lines that follow the first table when there is a mean. Empty `ranges` stands for a variable
// whose range is unusable: the mean is still expected, and the warning takes the place of the
// distribution.
std::vector<std::string> Table(std::vector<std::string> rows, std::string mean,
                               std::vector<std::string> ranges) {
  rows.push_back(" ");
  rows.push_back("Mean value (weighted) of all valid, non-zero values" + RightAligned(mean, 30));
  if (ranges.empty()) {
    rows.push_back(" ");
    rows.push_back(
        "*** WARNING:  Unable to provide distribution by ranges due to metadata errors in the "
        "range of values.");
    return rows;
  }
  rows.push_back(" ");
  rows.push_back("Distribution of valid, positive, non-zero values");
  rows.insert(rows.end(), ranges.begin(), ranges.end());
  return rows;
}

// The ranges for the values 50 and 150 with weight 1 each, a mean of 100 and a valid range of 0 to
// 1000. 50 lies on the first upper bound and 150 on the eighth, and both belong to the range that
// ends there. Each is half of the valid weight of 2; the zero value is not in that base.
std::vector<std::string> TenRanges() {
  const char* stubs[] = {"(0, 50]",    "(50, 67]",   "(67, 80]",   "(80, 91]",   "(91, 100]",
                         "(100, 110]", "(110, 125]", "(125, 150]", "(150, 200]", "(200, 1000]"};
  std::vector<std::string> out;
  for (int i = 0; i < 10; ++i) {
    bool holds = i == 0 || i == 7;
    out.push_back(
        Detail(stubs[i], holds ? "1" : "0", holds ? "1" : "0", holds ? " 50.0" : "  0.0"));
  }
  return out;
}

// The first table for the values 50, 150 and 0 with the weights 1, 1 and 2. Its base is the whole
// weight of 4, so the two positive values make 50.0 here although they are the entire base of the
// distribution.
const std::vector<std::string> kPlain = {Detail("Valid positive values", "2", "2", " 50.0"),
                                         Detail("Valid negative values", "0", "0", "  0.0"),
                                         Detail("Valid zero values", "1", "2", " 50.0")};

class NumericBlockTest : public testing::TestWithParam<NumericCase> {};

TEST_P(NumericBlockTest, Figures) {
  const NumericCase& t = GetParam();
  BlockContext c = Context(t.type, t.length, t.codes, t.crange);
  std::vector<Exact> values, weights;
  for (const char* v : t.values) values.push_back(N(v));
  for (const char* w : t.weights) weights.push_back(N(w));
  std::vector<std::string> lines = NumericBlock(c, values, weights);
  // The first five lines are the identification and the headings, the last two the separator and a
  // blank line. What remains is compared whole, so an extra or missing row fails the case.
  std::vector<std::string> body(lines.begin() + 5, lines.end() - 2);
  EXPECT_EQ(body, t.expected);
  EXPECT_EQ(lines[lines.size() - 2], Separator());
}

// Several cases share the values 50, 150 and 0 and change only the valid range. With 60:120 the
// bound 50 is raised to 60 and 125, 150 and 200 are lowered to 120, which leaves six ranges and
// puts both values out of range. A lower bound of -50 gives the same ranges as 0. In AllNegative
// the mean is -5, so all nine computed bounds become 0 and one range, (0, 10], is left. In
// ReservedCodes only a zero and a reserved value occur, so no mean can be given.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericBlockTest,
    testing::Values(
        NumericCase{"TenRanges",
                    "Numeric",
                    "8",
                    "0:1000",
                    {},
                    {"50", "150", "0"},
                    {"1", "1", "2"},
                    Table(kPlain, "100", TenRanges())},
        NumericCase{
            "HeldInTheValidRange",
            "Numeric",
            "8",
            "60:120",
            {},
            {"50", "150", "0"},
            {"1", "1", "2"},
            Table(kPlain, "100",
                  {Detail("[60, 67]", "0", "0", "  0.0"), Detail("(67, 80]", "0", "0", "  0.0"),
                   Detail("(80, 91]", "0", "0", "  0.0"), Detail("(91, 100]", "0", "0", "  0.0"),
                   Detail("(100, 110]", "0", "0", "  0.0"), Detail("(110, 120]", "0", "0", "  0.0"),
                   Detail("Out of range", "2", "2", "100.0")})},
        NumericCase{"NegativeLowerBoundIsZero",
                    "Numeric",
                    "8",
                    "-50:1000",
                    {},
                    {"50", "150", "0"},
                    {"1", "1", "2"},
                    Table(kPlain, "100", TenRanges())},
        NumericCase{"NoColon",
                    "Numeric",
                    "8",
                    "1000",
                    {},
                    {"50", "150", "0"},
                    {"1", "1", "2"},
                    Table(kPlain, "100", {})},
        NumericCase{"AllNegative",
                    "Numeric",
                    "4",
                    "0:10",
                    {},
                    {"-4", "-6"},
                    {"1", "1"},
                    Table({Detail("Valid positive values", "0", "0", "  0.0"),
                           Detail("Valid negative values", "2", "2", "100.0"),
                           Detail("Valid zero values", "0", "0", "  0.0")},
                          "-5", {Detail("(0, 10]", "0", "0", "  0.0")})},
        // The mean 1234.565 is a tie: 1,234.57 with the commas of the mean picture; each bound is
        // rounded from the exact quotient (1234.565 / 2 = 617.2825 gives 617.28), with two
        // decimals and no commas.
        NumericCase{"DecimalPictures",
                    "Decimal",
                    "7.2",
                    "0:5000",
                    {},
                    {"1234.56", "1234.57"},
                    {"1", "1"},
                    Table({Detail("Valid positive values", "2", "2", "100.0"),
                           Detail("Valid negative values", "0", "0", "  0.0"),
                           Detail("Valid zero values", "0", "0", "  0.0")},
                          "1,234.57",
                          {Detail("(0.00, 617.28]", "0", "0", "  0.0"),
                           Detail("(617.28, 823.04]", "0", "0", "  0.0"),
                           Detail("(823.04, 987.65]", "0", "0", "  0.0"),
                           Detail("(987.65, 1122.33]", "0", "0", "  0.0"),
                           Detail("(1122.33, 1234.57]", "2", "2", "100.0"),
                           Detail("(1234.57, 1358.02]", "0", "0", "  0.0"),
                           Detail("(1358.02, 1543.21]", "0", "0", "  0.0"),
                           Detail("(1543.21, 1851.85]", "0", "0", "  0.0"),
                           Detail("(1851.85, 2469.13]", "0", "0", "  0.0"),
                           Detail("(2469.13, 5000.00]", "0", "0", "  0.0")})},
        // The not-applicable nines that no reserved code covers: a row of their own, out of the
        // mean (which would otherwise be 366) and of the distribution.
        NumericCase{
            "NotApplicableApart",
            "Numeric",
            "3",
            "0:120",
            {},
            {"50", "999"},
            {"1", "2"},
            Table({Detail("Valid positive values", "1", "1", " 33.3"),
                   Detail("Valid negative values", "0", "0", "  0.0"),
                   Detail("Valid zero values", "0", "0", "  0.0"),
                   Detail("Not applicable", "1", "2", " 66.7")},
                  "50",
                  {Detail("(0, 25]", "0", "0", "  0.0"), Detail("(25, 33]", "0", "0", "  0.0"),
                   Detail("(33, 40]", "0", "0", "  0.0"), Detail("(40, 45]", "0", "0", "  0.0"),
                   Detail("(45, 50]", "1", "1", "100.0"), Detail("(50, 55]", "0", "0", "  0.0"),
                   Detail("(55, 63]", "0", "0", "  0.0"), Detail("(63, 75]", "0", "0", "  0.0"),
                   Detail("(75, 100]", "0", "0", "  0.0"),
                   Detail("(100, 120]", "0", "0", "  0.0")})},
        // Listed as a reserved code, the nines stay on its row; the second code of the same
        // number takes nothing; a code without a number takes no zero value.
        NumericCase{
            "ReservedCodes",
            "Decimal",
            "5.1",
            "0:1",
            {{"999.9", "999.9 Not applicable", false, true},
             {"999.90", "999.90 Twice", false, true},
             {"NS", "NS Not stated", false, true}},
            {"0", "999.9"},
            {"1", "3"},
            {Detail("Valid positive values", "0", "0", "  0.0"),
             Detail("Valid negative values", "0", "0", "  0.0"),
             Detail("Valid zero values", "1", "1", " 25.0"),
             Detail("999.9 Not applicable", "1", "3", " 75.0"),
             Detail("999.90 Twice", "0", "0", "  0.0"), Detail("NS Not stated", "0", "0", "  0.0"),
             " ", "*** NOTE: Unable to provide Mean and Ranges due to a lack of valid values."}},
        // Too wide for their pictures (a mean of 3 digits, an estimate past 13): shown whole.
        NumericCase{
            "WiderThanThePictures",
            "Numeric",
            "3",
            "0:9000",
            {},
            {"5000"},
            {"99999999999999"},
            {Detail("Valid positive values", "1", "", "").substr(0, 65) + "   " +
                 "99,999,999,999,999" + "     100.0",
             Detail("Valid negative values", "0", "0", "  0.0"),
             Detail("Valid zero values", "0", "0", "  0.0"), " ",
             "Mean value (weighted) of all valid, non-zero values" + RightAligned("5000", 30), " ",
             "Distribution of valid, positive, non-zero values",
             Detail("(0, 2500]", "0", "0", "  0.0"), Detail("(2500, 3333]", "0", "0", "  0.0"),
             Detail("(3333, 4000]", "0", "0", "  0.0"), Detail("(4000, 4545]", "0", "0", "  0.0"),
             Detail("(4545, 5000]", "1", "99,999,999,999,999", "").substr(0, 65) + "   " +
                 "99,999,999,999,999" + "     100.0",
             Detail("(5000, 5500]", "0", "0", "  0.0"), Detail("(5500, 6250]", "0", "0", "  0.0"),
             Detail("(6250, 7500]", "0", "0", "  0.0"),
             Detail("(7500, 9000]", "0", "0", "  0.0")}}),
    [](const testing::TestParamInfo<NumericCase>& i) { return std::string(i.param.name); });

// The range "5:1" has its bounds the wrong way round, so the block ends in the French warning
// after the mean.
TEST(NumericBlock, FrenchTexts) {
  BlockContext c = Context("Numérique", "8", {}, "5:1");
  c.language = Language::kFrench;
  std::vector<Exact> values = Ns({"7"}), weights = Ns({"1"});
  std::vector<std::string> lines = NumericBlock(c, values, weights);
  // The row is built before the conversion, and Detail pads by bytes. That works because this
  // label has no accent; an accented one takes two bytes per letter in UTF-8 and would end up a
  // blank short.
  EXPECT_EQ(lines[5],
            *engine::Utf8ToCp1252(Detail("Valeurs positives valides", "1", "1", "100.0")));
  // The warning is the last line before the separator and the closing blank line. It is one long
  // line, and the two blanks after "par" belong to the text.
  EXPECT_EQ(lines[lines.size() - 3],
            *engine::Utf8ToCp1252("*** ATTENTION: Impossibilité de fournir la distribution par  "
                                  "intervalles en raison d'erreurs sur les intervalles de valeurs "
                                  "dans les métadonnées."));
}

}  // namespace
}  // namespace velk::output

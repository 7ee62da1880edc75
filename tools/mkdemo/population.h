#pragma once
// The synthetic survey population: persons in households, each household in one cohort. A cohort
// is a panel, followed over six years after its baseline year (panel p starts in 1992 + 3(p - 1),
// so panels overlap), or the cross-sectional sample of the years before 1992 (cohort 0, panel
// "00"). Within a household the persons form economic families, and census families within those.
//
// Panel members are longitudinal persons (wave "0"); a cohabitant joins a panel household for its
// later years (wave "1"). Some persons miss one middle year (no record that year), some leave
// early (their last year is out of scope: a control record, no year-end record).

#include <cstdint>
#include <string>
#include <vector>

namespace velk::tools::demo {

enum class Role {
  kReference,
  kSpouse,
  kChild,
  kParent,
  kSibling,
  kGrandchild,
  kRelative,
  kUnrelated
};

struct Person {
  std::string id;  // cohort (2 digits) and sequence (6 digits)
  int cohort = 0;
  bool longitudinal = false;
  int household = 0;  // index into Population::households
  int ef = 1;         // economic family within the household, from 1
  int cf = 1;         // census family within the economic family, from 1
  Role role = Role::kReference;
  int sex = 1;  // 1 male, 2 female
  int birth_year = 0, birth_month = 1, birth_day = 1;
  int first_year = 0, last_year = 0;  // years with a control record
  int missing_year = 0;               // a year without any record, 0 for none
  int out_of_scope_year = 0;          // the last year, out of scope (resp 02-07), 0 for none
  int out_of_scope_code = 0;

  bool InSample(int year) const {
    return year >= first_year && year <= last_year && year != missing_year;
  }
  bool AtYearEnd(int year) const { return InSample(year) && year != out_of_scope_year; }
  int Age(int year) const { return year - birth_year; }
};

struct Household {
  std::string number;  // cohort (1 digit) and sequence (5 places, HouseholdNumber)
  int cohort = 0;
  std::vector<int> members;  // indexes into Population::persons, in id order
};

struct Cohort {
  int number = 0;  // 0: the years before 1992; p: panel p
  int first_year = 0, last_year = 0;
};

struct Population {
  std::vector<Cohort> cohorts;
  std::vector<Household> households;  // by cohort, then sequence
  std::vector<Person> persons;        // in id order
};

struct PopulationOptions {
  uint64_t seed = 1;
  int persons = 2000;  // persons a year: cohort 0 has this many, each panel half as many
  int first_year = 1990;
  int last_year = 2004;
  int max_panel = 4;  // the highest panel the catalogue has a code for
};

// Throws ModelError when the years or the size cannot be represented (identifier widths, panels
// without a code).
Population BuildPopulation(const PopulationOptions& o);

// The households one cohort can number in the catalogue's six characters.
inline constexpr int kMaxHouseholds = 36 * 10000 - 1;

// The household number of a cohort's `sequence`-th household (from 1): the cohort's digit and
// five places, the first of which goes on from 9 to A..Z ("000001", "099999", "0A0000", "0Z9999"),
// so that numbers sort in sequence order. Throws ModelError past kMaxHouseholds.
std::string HouseholdNumber(int cohort, int sequence);

// The panels whose labels fall within the data: INT((last - 1993) / 3) + 1, none before 1992.
int PanelCount(int last_year);

}  // namespace velk::tools::demo

#include "tools/mkdemo/population.h"

#include <algorithm>
#include <cstdio>

#include "tools/mkdemo/model.h"
#include "tools/mkdemo/prng.h"

namespace velk::tools::demo {
namespace {

constexpr uint64_t kStreamHousehold = 1;
constexpr uint64_t kStreamPerson = 2;

int HouseholdSize(Rng& r) {
  uint64_t x = r.Below(1000);
  if (x < 280) return 1;
  if (x < 610) return 2;
  if (x < 770) return 3;
  if (x < 920) return 4;
  if (x < 980) return 5;
  return 6;
}

Person NewPerson(Rng& r, int cohort, Role role, int birth_year) {
  Person p;
  p.cohort = cohort;
  p.role = role;
  p.sex = r.Chance(500) ? 1 : 2;
  p.birth_year = birth_year;
  p.birth_month = static_cast<int>(r.Between(1, 12));
  p.birth_day = static_cast<int>(r.Between(1, 28));
  return p;
}

// The members of one household as of the cohort's first year.
std::vector<Person> Members(Rng& r, int cohort, int start, int size) {
  std::vector<Person> m;
  int ref_age = static_cast<int>(size >= 3 ? r.Between(25, 55) : r.Between(18, 85));
  Person ref = NewPerson(r, cohort, Role::kReference, start - ref_age);
  m.push_back(ref);
  if (size >= 2 && r.Chance(650)) {
    Person s =
        NewPerson(r, cohort, Role::kSpouse, ref.birth_year + static_cast<int>(r.Between(-5, 5)));
    s.sex = ref.sex == 1 ? 2 : 1;
    m.push_back(s);
  }
  while (static_cast<int>(m.size()) < size) {
    uint64_t x = r.Below(1000);
    if (x < 820 && ref_age >= 18) {
      int oldest = std::min(24, ref_age - 17);
      m.push_back(
          NewPerson(r, cohort, Role::kChild, start - static_cast<int>(r.Between(0, oldest))));
    } else if (x < 880 && ref_age <= 65) {
      m.push_back(NewPerson(r, cohort, Role::kParent,
                            ref.birth_year - static_cast<int>(r.Between(20, 30))));
    } else if (x < 930) {
      m.push_back(NewPerson(r, cohort, Role::kSibling,
                            ref.birth_year + static_cast<int>(r.Between(-8, 8))));
    } else if (x < 960 && ref_age >= 45) {
      m.push_back(
          NewPerson(r, cohort, Role::kGrandchild, start - static_cast<int>(r.Between(0, 10))));
    } else {
      m.push_back(
          NewPerson(r, cohort, Role::kRelative, start - static_cast<int>(r.Between(16, 70))));
    }
  }
  // Parents, siblings and other relatives of the reference person form census families of their
  // own within the economic family.
  for (Person& p : m) {
    if (p.role == Role::kParent || p.role == Role::kSibling || p.role == Role::kRelative) p.cf = 2;
  }
  return m;
}

}  // namespace

std::string HouseholdNumber(int cohort, int sequence) {
  if (sequence < 1 || sequence > kMaxHouseholds) {
    throw ModelError(
        "too many households for six-character household numbers: ask for fewer persons");
  }
  // The sequence's first place counts on past 9 through A..Z, so numbers up to 99999 are the
  // plain digits and every later one sorts after them, byte by byte.
  const int lead = sequence / 10000;
  char num[32];
  std::snprintf(num, sizeof num, "%d%c%04d", cohort,
                static_cast<char>(lead < 10 ? '0' + lead : 'A' + (lead - 10)), sequence % 10000);
  return num;
}

int PanelCount(int last_year) {
  if (last_year < 1992) return 0;
  return (last_year - 1993) / 3 + 1;  // truncated toward zero, as the panel list is built
}

Population BuildPopulation(const PopulationOptions& o) {
  Population pop;
  if (o.first_year <= 1991) pop.cohorts.push_back({0, o.first_year, std::min(1991, o.last_year)});
  const int panels = PanelCount(o.last_year);
  for (int p = 1; p <= panels; ++p) {
    int base = 1992 + 3 * (p - 1);
    Cohort c{p, std::max(base, o.first_year), std::min(base + 6, o.last_year)};
    if (c.first_year > c.last_year) continue;
    if (p > o.max_panel || p > 9) {
      throw ModelError(
          "panel " + std::to_string(p) +
          " has no code in the catalogue's panel codes: the last year can be at most " +
          std::to_string(1993 + 3 * o.max_panel - 1));
    }
    pop.cohorts.push_back(c);
  }
  for (const Cohort& c : pop.cohorts) {
    const int target = c.number == 0 ? o.persons : std::max(4, o.persons / 2);
    const int span = c.last_year - c.first_year + 1;
    int made = 0;
    int seq = 0;
    bool two_families = false, two_census_families = false;
    while (made < target) {
      Rng r = Rng::For(
          o.seed, {kStreamHousehold, static_cast<uint64_t>(c.number), static_cast<uint64_t>(seq)});
      std::vector<Person> m = Members(r, c.number, c.first_year, HouseholdSize(r));
      // Every cohort has a household of two economic families and one whose economic family
      // holds two census families, however small the data.
      if (m.size() >= 2 && (!two_families || r.Chance(60))) {
        m.back().role = Role::kUnrelated;
        m.back().ef = 2;
        m.back().cf = 1;
        two_families = true;
      } else if (m.size() >= 2 && !two_census_families) {
        m.back().role = Role::kRelative;
        m.back().cf = 2;
        two_census_families = true;
      }
      for (Person& p : m) {
        p.longitudinal = c.number > 0;
        p.first_year = c.first_year;
        p.last_year = c.last_year;
      }
      if (c.number > 0 && span >= 3) {
        Rng a = Rng::For(
            o.seed, {kStreamPerson, static_cast<uint64_t>(c.number), static_cast<uint64_t>(seq)});
        // A cohabitant joins for the later years of the panel.
        if (seq == 2 || a.Chance(60)) {
          Person co = NewPerson(a, c.number, Role::kRelative,
                                c.first_year - static_cast<int>(a.Between(18, 60)));
          co.cf = 2;
          co.first_year = c.first_year + static_cast<int>(a.Between(1, span - 1));
          co.last_year = c.last_year;
          m.push_back(co);
        }
        Person& last = m.back();
        if (seq == 3 || a.Chance(30)) {
          last.missing_year =
              last.first_year +
              static_cast<int>(a.Between(1, std::max(1, last.last_year - last.first_year - 1)));
          if (last.missing_year >= last.last_year) last.missing_year = 0;
        } else if (seq == 4 || a.Chance(80)) {
          if (last.last_year > last.first_year) {
            last.last_year = static_cast<int>(a.Between(last.first_year + 1, last.last_year));
            last.out_of_scope_year = last.last_year;
            last.out_of_scope_code = static_cast<int>(a.Between(2, 7));
          }
        }
      }
      Household h;
      h.cohort = c.number;
      h.number = HouseholdNumber(c.number, seq + 1);
      const int hh_index = static_cast<int>(pop.households.size());
      for (Person& p : m) {
        p.household = hh_index;
        h.members.push_back(static_cast<int>(pop.persons.size()));
        pop.persons.push_back(std::move(p));
        ++made;
      }
      pop.households.push_back(std::move(h));
      ++seq;
    }
    if (made > 999999) throw ModelError("too many persons for eight-character person identifiers");
  }
  // Identifiers in household order, so that every table is written in identifier order.
  std::vector<int> per_cohort(10, 0);
  for (Person& p : pop.persons) {
    char id[32];
    std::snprintf(id, sizeof id, "%02d%06d", p.cohort, ++per_cohort[static_cast<size_t>(p.cohort)]);
    p.id = id;
  }
  return pop;
}

}  // namespace velk::tools::demo

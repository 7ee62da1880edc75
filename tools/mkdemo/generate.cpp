#include "tools/mkdemo/generate.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "engine/fs/fs.h"
#include "engine/value/value.h"
#include "tools/mkdemo/dbf_stream.h"
#include "tools/mkdemo/population.h"
#include "tools/mkdemo/prng.h"

namespace velk::tools::demo {
namespace {

namespace fs = std::filesystem;

constexpr int kReservedPerMille = 20;
constexpr int kNonResponsePerMille = 15;
constexpr int kNoJob = 96;  // mnjob28: the person held no job

// Stream names.
enum : uint64_t { kRowStream = 1000, kJobStream, kRespStream, kWeightStream, kFamilyStream };

std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string DateText(int32_t jd) {
  int y, m, d;
  engine::CalendarDate(jd, y, m, d);
  char b[40];
  std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
  return b;
}

int32_t DayIn(Rng& r, int year) {
  int32_t a = engine::JulianDay(year, 1, 1), b = engine::JulianDay(year, 12, 31);
  return a + static_cast<int32_t>(r.Below(static_cast<uint64_t>(b - a + 1)));
}

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

const char* const kWords[] = {"clerk",  "driver", "nurse",  "teacher",  "builder", "cook",
                              "farm",   "retail", "office", "plant",    "service", "sales",
                              "repair", "health", "school", "transport"};

// One output table of one year (or of the data directory), with the generic values of its fields.
class TableOut {
 public:
  TableOut(const SurveyTable& t, const fs::path& file, int stamp_year, uint64_t seed,
           uint64_t table_id)
      : table_(t), seed_(seed), id_(table_id), rng_(0), stamp_year_(stamp_year) {
    std::vector<StreamField> fields;
    for (size_t i = 0; i < t.fields.size(); ++i) {
      const Variable& v = *t.fields[i];
      fields.push_back(
          {.name = v.name, .numeric = v.IsNumber(), .width = v.width, .decimals = v.decimals});
      index_[v.name] = static_cast<int>(i);
    }
    set_.assign(t.fields.size(), 0);
    year_field_ = "year" + std::to_string(t.e_num);
    stream_ = std::make_unique<DbfStream>(file, fields, stamp_year, 12, 31);
  }

  // Starts a row; its generic values come from the stream named by the row's identity.
  void Begin(int year, uint64_t a, uint64_t b = 0, uint64_t c = 0) {
    year_ = year;
    rng_ = Rng::For(seed_, {kRowStream, id_, static_cast<uint64_t>(year), a, b, c});
    std::fill(set_.begin(), set_.end(), 0);
    stream_->Begin();
    if (table_.islong) Whole(year_field_, year);
  }
  void Text(std::string_view name, std::string_view v) {
    if (int i = Index(name); i >= 0) {
      stream_->Text(i, v);
      set_[static_cast<size_t>(i)] = 1;
    }
  }
  // A whole number, scaled to the field's decimals.
  void Whole(std::string_view name, int64_t v) {
    if (int i = Index(name); i >= 0) {
      stream_->Number(i, v * Pow10(table_.fields[static_cast<size_t>(i)]->decimals));
      set_[static_cast<size_t>(i)] = 1;
    }
  }
  void Scaled(std::string_view name, int64_t v) {
    if (int i = Index(name); i >= 0) {
      stream_->Number(i, v);
      set_[static_cast<size_t>(i)] = 1;
    }
  }
  // A value of the field's code set other than a reserved code.
  void Ordinary(std::string_view name) {
    if (int i = Index(name); i >= 0) Generic(i, false);
  }
  void End() {
    for (size_t i = 0; i < set_.size(); ++i) {
      if (!set_[i]) Generic(static_cast<int>(i), true);
    }
    stream_->End();
  }
  void Close() { stream_->Close(); }
  uint32_t count() const { return stream_->count(); }
  Rng& rng() { return rng_; }

 private:
  int Index(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
  }

  // A number of [lo, hi]; for a four-digit year field a year up to the reference year.
  int64_t Draw(const Variable& v, int64_t lo, int64_t hi) {
    if (v.width == 4 && v.decimals == 0 && lo <= 1900 && hi >= 2000) {
      int ref = year_ != 0 ? year_ : stamp_year_;
      return rng_.Between(std::max<int64_t>(lo, ref - 60), std::min<int64_t>(hi, ref));
    }
    return rng_.Between(lo, hi);
  }

  void Generic(int i, bool reserved_allowed) {
    const Variable& v = *table_.fields[static_cast<size_t>(i)];
    set_[static_cast<size_t>(i)] = 1;
    if (!v.codes.empty()) {
      size_t reserved = 0;
      for (const Code& c : v.codes) reserved += c.reserved ? 1 : 0;
      bool pick_reserved = reserved > 0 && (reserved == v.codes.size() ||
                                            (reserved_allowed && rng_.Chance(kReservedPerMille)));
      size_t pool = pick_reserved ? reserved : v.codes.size() - reserved;
      size_t k = rng_.Below(pool);
      for (const Code& c : v.codes) {
        if (c.reserved != pick_reserved) continue;
        if (k-- != 0) continue;
        if (!v.IsNumber() && v.type != VarType::kDate) {
          stream_->Text(i, c.text);
        } else if (v.type == VarType::kDate) {
          if (c.range) {
            int32_t jd = DayIn(rng_, year_);
            std::string t = DateText(jd);
            int64_t n = std::stoll(t);
            stream_->Text(i, n >= c.low && n <= c.high ? t : std::to_string(c.low));
          } else {
            stream_->Text(i, c.text);
          }
        } else {
          stream_->Number(i, c.range ? Draw(v, c.low, c.high) : c.low);
        }
        return;
      }
    }
    switch (v.type) {
      case VarType::kDate:
        stream_->Text(i, DateText(DayIn(rng_, year_)));
        return;
      case VarType::kText: {
        std::string s;
        size_t target = rng_.Below(static_cast<uint64_t>(v.width) + 1);
        while (s.size() < target) {
          if (!s.empty()) s += ' ';
          s += kWords[rng_.Below(std::size(kWords))];
        }
        if (s.size() > static_cast<size_t>(v.width)) s.resize(static_cast<size_t>(v.width));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        stream_->Text(i, s);
        return;
      }
      case VarType::kCharacter: {
        std::string s;
        for (int k = 0; k < v.width; ++k) s += static_cast<char>('0' + rng_.Below(10));
        stream_->Text(i, s);
        return;
      }
      case VarType::kNumeric:
      case VarType::kDecimal: {
        int64_t hi = v.has_range
                         ? v.range_high
                         : Pow10(std::min(9, v.width - (v.decimals ? v.decimals + 1 : 0))) - 1;
        int64_t lo = v.has_range ? v.range_low : 0;
        stream_->Number(i, Draw(v, lo, hi));
        return;
      }
    }
  }

  const SurveyTable& table_;
  uint64_t seed_;
  uint64_t id_;
  Rng rng_;
  int year_ = 0;
  int stamp_year_;
  std::string year_field_;
  std::map<std::string, int, std::less<>> index_;
  std::vector<char> set_;
  std::unique_ptr<DbfStream> stream_;
};

struct Job {
  int id = 0;
  int32_t start = 0;  // day number
  int32_t end = 0;    // 0 while the job goes on
  int hours = 0;
};

struct PersonState {
  int next_job = 1;
  std::vector<Job> jobs;  // jobs going on at the end of the last year
};

const char* RoleCode(Role r) {
  switch (r) {
    case Role::kReference:
      return "99";
    case Role::kSpouse:
      return "01";
    case Role::kChild:
      return "02";
    case Role::kParent:
      return "03";
    case Role::kSibling:
      return "04";
    case Role::kGrandchild:
      return "05";
    case Role::kRelative:
      return "06";
    case Role::kUnrelated:
      return "07";
  }
  return "99";
}

// How `other` relates to `p` (relationship codes of the household roster).
const char* RelationCode(const Person& p, const Person& other) {
  if (p.ef != other.ef || other.role == Role::kUnrelated || p.role == Role::kUnrelated) return "07";
  if (p.role == Role::kReference) return RoleCode(other.role);
  if (other.role == Role::kReference) {
    switch (p.role) {
      case Role::kSpouse:
        return "01";
      case Role::kChild:
        return "03";
      case Role::kParent:
        return "02";
      case Role::kSibling:
        return "04";
      default:
        return "06";
    }
  }
  if (p.role == Role::kSpouse && other.role == Role::kChild) return "02";
  if (p.role == Role::kChild && other.role == Role::kSpouse) return "03";
  if (p.role == Role::kChild && other.role == Role::kChild) return "04";
  return "06";
}

const char* AgeGroup(int age) {
  if (age < 16) return "01";
  if (age < 25) return "02";
  if (age < 35) return "03";
  if (age < 45) return "04";
  if (age < 55) return "05";
  if (age < 65) return "06";
  return "07";
}

int64_t Weight(Rng& r) { return r.Between(50 * 10000, 3000 * 10000); }

class Generator {
 public:
  Generator(const Model& m, const GenerateOptions& o) : m_(m), o_(o) {
    PopulationOptions po{.seed = o.seed,
                         .persons = o.persons,
                         .first_year = o.first_year,
                         .last_year = o.last_year,
                         .max_panel = MaxPanel()};
    pop_ = BuildPopulation(po);
    state_.resize(pop_.persons.size());
    for (size_t i = 0; i < m.tables.size(); ++i) table_ids_[m.tables[i].name] = 100 + i;
    for (const Drop& d : o.drops) skip_.insert({d.table, d.year});
    if (o.incomplete_year != 0) {
      const SurveyTable* last = nullptr;
      for (const auto& t : m.tables) {
        if (t.islong) last = &t;
      }
      if (last != nullptr) skip_.insert({last->name, o.incomplete_year});
    }
    for (const auto& t : m.tables) {
      if (!Known(t.name) &&
          !(t.child_keys == std::vector<std::string>{"personid"} && t.uniqueid.empty())) {
        throw ModelError("table " + t.name +
                         " is neither a known survey table nor keyed by personid alone");
      }
    }
  }

  GenerateSummary Run() {
    GenerateSummary s;
    s.persons = static_cast<int>(pop_.persons.size());
    WriteRoot(s);
    if (!o_.no_year_folders) {
      for (int y = o_.first_year; y <= o_.last_year; ++y) {
        WriteYear(y, s);
        ++s.years;
      }
    }
    return s;
  }

 private:
  static bool Known(const std::string& n) {
    static const std::set<std::string> k = {"loadcntl", "dec31m",   "labrsumm", "jobsect",
                                            "abscsect", "joblsect", "dec31fam", "dec31cf",
                                            "dec31hh",  "dec31rel", "compsatn", "employer",
                                            "person",   "marstat",  "certifct"};
    return k.count(n) > 0;
  }

  int MaxPanel() const {
    const Variable* v = m_.FindVariable("panel21");
    if (v == nullptr || v->codes.empty()) return 4;
    int n = 0;
    for (const Code& c : v->codes) {
      if (!c.reserved && !c.range && c.text != "00") ++n;
    }
    return n;
  }

  bool Skipped(const std::string& table, int year) const {
    return skip_.count({table, 0}) > 0 || skip_.count({table, year}) > 0;
  }

  std::map<std::string, std::unique_ptr<TableOut>> Open(bool islong, int year, const fs::path& dir,
                                                        GenerateSummary& s) {
    std::map<std::string, std::unique_ptr<TableOut>> out;
    for (const auto& t : m_.tables) {
      if (t.islong != islong || Skipped(t.name, islong ? year : 0)) continue;
      out[t.name] = std::make_unique<TableOut>(t, dir / (t.name + ".dbf"), o_.last_year, o_.seed,
                                               table_ids_.at(t.name));
      ++s.files;
    }
    return out;
  }

  static void CloseAll(std::map<std::string, std::unique_ptr<TableOut>>& out, GenerateSummary& s) {
    for (auto& [name, t] : out) {
      t->Close();
      s.records += t->count();
    }
  }

  static TableOut* Get(std::map<std::string, std::unique_ptr<TableOut>>& out, const char* name) {
    auto it = out.find(name);
    return it == out.end() ? nullptr : it->second.get();
  }

  void WriteRoot(GenerateSummary& s) {
    auto out = Open(false, 0, o_.out, s);
    for (size_t pi = 0; pi < pop_.persons.size(); ++pi) {
      const Person& p = pop_.persons[pi];
      const uint64_t id = pi;
      if (TableOut* t = Get(out, "person")) {
        t->Begin(0, id);
        t->Text("personid", p.id);
        t->Text("wave21", p.longitudinal ? "0" : "1");
        t->Text("panel21", Two(p.cohort));
        t->Text("sex21", p.sex == 1 ? "1" : "2");
        t->Whole("bthyr21", p.birth_year);
        t->Whole("bthmo21", p.birth_month);
        t->Whole("fstyr21", p.first_year);
        t->Whole("lstyr21", p.last_year);
        t->End();
      }
      Rng r = Rng::For(o_.seed, {kRowStream, 1, id});
      const int adult_from = p.birth_year + 16;
      if (TableOut* t = Get(out, "marstat"); t && adult_from <= p.last_year) {
        int n = static_cast<int>(r.Below(100) < 35 ? 0 : r.Between(1, 3));
        int32_t day = engine::JulianDay(adult_from, 6, 1) + static_cast<int32_t>(r.Below(3000));
        for (int k = 1; k <= n; ++k) {
          int32_t next = day + 200 + static_cast<int32_t>(r.Below(4000));
          t->Begin(0, id, static_cast<uint64_t>(k));
          t->Text("personid", p.id);
          t->Whole("marid", k);
          t->Text("msbeg41", DateText(day));
          t->Text("msend41", k < n ? DateText(next) : "99999999");
          t->Whole("msord41", k);
          t->End();
          day = next + 1;
        }
      }
      if (TableOut* t = Get(out, "certifct"); t && adult_from <= p.last_year) {
        int n = static_cast<int>(r.Below(100) < 30 ? 0 : r.Between(1, 3));
        for (int k = 1; k <= n; ++k) {
          t->Begin(0, id, static_cast<uint64_t>(k));
          t->Text("personid", p.id);
          t->Whole("certid", k);
          t->Whole("ctyr42", r.Between(adult_from, p.last_year));
          t->End();
        }
      }
      for (auto& [name, t] : out) {
        if (Known(name)) continue;
        t->Begin(0, id);
        t->Text("personid", p.id);
        t->End();
      }
    }
    CloseAll(out, s);
  }

  // The jobs a person held during `year`, those that ended in it included; evolves the state.
  std::vector<Job> Jobs(size_t pi, int year) {
    const Person& p = pop_.persons[pi];
    PersonState& st = state_[pi];
    std::vector<Job> held;
    int age = p.Age(year);
    if (age < 16 || age > 70) {
      st.jobs.clear();
      return held;
    }
    Rng r = Rng::For(o_.seed, {kJobStream, pi, static_cast<uint64_t>(year)});
    std::vector<Job> going;
    for (Job j : st.jobs) {
      if (r.Chance(200)) {
        j.end = std::max(j.start + 1, DayIn(r, year));
        held.push_back(j);
      } else {
        held.push_back(j);
        going.push_back(j);
      }
    }
    uint64_t x = r.Below(1000);
    size_t want = x < 300 ? 0 : x < 850 ? 1 : x < 970 ? 2 : 3;
    while (going.size() < want && st.next_job <= 20) {
      Job j;
      j.id = st.next_job++;
      int first = year == p.first_year ? std::max(p.birth_year + 16, year - 15) : year;
      j.start = DayIn(r, static_cast<int>(r.Between(first, year)));
      j.hours = static_cast<int>(r.Between(8, 60));
      held.push_back(j);
      going.push_back(j);
    }
    st.jobs = going;
    std::sort(held.begin(), held.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return held;
  }

  void WriteYear(int y, GenerateSummary& s) {
    char folder[24];
    std::snprintf(folder, sizeof folder, "YEAR%04d", y);
    const fs::path dir = o_.out / folder;
    fs::create_directories(dir);
    auto out = Open(true, y, dir, s);
    const uint64_t year = static_cast<uint64_t>(y);
    for (size_t hi = 0; hi < pop_.households.size(); ++hi) {
      const Household& h = pop_.households[hi];
      std::vector<size_t> at_end;
      bool any = false;
      for (int m : h.members) {
        const Person& p = pop_.persons[static_cast<size_t>(m)];
        any = any || p.InSample(y);
        if (p.AtYearEnd(y)) at_end.push_back(static_cast<size_t>(m));
      }
      if (!any) continue;
      std::map<size_t, std::string> resp;
      for (int m : h.members) {
        const Person& p = pop_.persons[static_cast<size_t>(m)];
        if (!p.InSample(y)) continue;
        Rng r = Rng::For(o_.seed, {kRespStream, static_cast<uint64_t>(m), year});
        std::string code = "01";
        if (y == p.out_of_scope_year) {
          code = Two(p.out_of_scope_code);
        } else if (r.Chance(kNonResponsePerMille)) {
          code = r.Chance(500) ? "08" : "09";
        }
        resp[static_cast<size_t>(m)] = code;
      }
      // Major income earners: the first adult of each family and of the household (else the first
      // member), and the family weights, which are zero when the earner did not respond.
      std::map<int, size_t> mie_ef, mie_cf;
      size_t mie_hh = SIZE_MAX;
      auto better = [&](size_t cur, size_t cand) {
        return cur == SIZE_MAX ||
               (pop_.persons[cur].Age(y) < 15 && pop_.persons[cand].Age(y) >= 15);
      };
      for (size_t m : at_end) {
        const Person& p = pop_.persons[m];
        int cf_key = p.ef * 100 + p.cf;
        if (auto it = mie_ef.find(p.ef); it == mie_ef.end() || better(it->second, m))
          mie_ef[p.ef] = m;
        if (auto it = mie_cf.find(cf_key); it == mie_cf.end() || better(it->second, m))
          mie_cf[cf_key] = m;
        if (better(mie_hh, m)) mie_hh = m;
      }
      auto responded = [&](size_t m) { return resp[m] == "01"; };
      auto family_weight = [&](uint64_t kind, uint64_t key, size_t mie) -> int64_t {
        Rng r = Rng::For(o_.seed, {kFamilyStream, hi, kind, key, year});
        return responded(mie) ? Weight(r) : 0;
      };

      for (int mi : h.members) {
        const size_t m = static_cast<size_t>(mi);
        const Person& p = pop_.persons[m];
        if (!p.InSample(y)) continue;
        if (TableOut* t = Get(out, "loadcntl")) {
          t->Begin(y, m);
          t->Text("personid", p.id);
          t->Text("resp99", resp[m]);
          Rng& r = t->rng();
          int32_t from = engine::JulianDay(y + 1, 1, 10), to = engine::JulianDay(y + 1, 6, 30);
          t->Text("intvdt99",
                  DateText(from + static_cast<int32_t>(r.Below(static_cast<uint64_t>(to - from)))));
          t->End();
        }
        if (!p.AtYearEnd(y)) continue;
        const int age = p.Age(y);
        const std::string hh = h.number;
        const std::string fam = hh + Two(p.ef);
        const std::string cf = fam + Two(p.cf);
        const int cf_key = p.ef * 100 + p.cf;
        int kids = 0;
        for (size_t o : at_end) {
          if (pop_.persons[o].role == Role::kChild) ++kids;
        }
        if (TableOut* t = Get(out, "dec31m")) {
          t->Begin(y, m);
          t->Text("personid", p.id);
          t->Text("d31hh26", hh);
          t->Text("d31fam26", Two(p.ef));
          t->Text("d31cf26", Two(p.cf));
          t->Text("famid26", fam);
          t->Text("cfid26", cf);
          t->Text("mjine26", mie_ef[p.ef] == m ? "1" : "0");
          t->Text("mjice26", mie_cf[cf_key] == m ? "1" : "0");
          t->Text("mjieh26", mie_hh == m ? "1" : "0");
          Rng w = Rng::For(o_.seed, {kWeightStream, m, year});
          const bool ok = responded(m);
          int64_t cs = Weight(w);
          t->Scaled("icswt26", ok ? cs : 0);
          t->Scaled("ilbwt26", ok && age >= 16 ? cs + Weight(w) / 10 : 0);
          t->Scaled("ilgwt26", ok && p.longitudinal ? Weight(w) : 0);
          t->Scaled("ilwcp26", ok && p.longitudinal ? Weight(w) : 0);
          t->Scaled("iefwt26", family_weight(1, static_cast<uint64_t>(p.ef), mie_ef[p.ef]));
          t->Scaled("icfwt26", family_weight(2, static_cast<uint64_t>(cf_key), mie_cf[cf_key]));
          t->Scaled("ihhwt26", family_weight(3, 0, mie_hh));
          for (const std::string& wname : m_.weights) {
            static const std::set<std::string> known = {"icswt26", "ilbwt26", "ilgwt26", "ilwcp26",
                                                        "iefwt26", "icfwt26", "ihhwt26"};
            if (!known.count(wname)) t->Scaled(wname, ok ? Weight(w) : 0);
          }
          t->Whole("age26", std::clamp(age, 0, 120));
          t->Text("agegr26", AgeGroup(age));
          t->Text("sex26", p.sex == 1 ? "1" : "2");
          t->Text("relrf26", RoleCode(p.role));
          if (p.role == Role::kChild && age < 16) t->Text("marst26", "6");
          if (p.role == Role::kReference || p.role == Role::kSpouse) {
            t->Whole("nbkid26", std::min(kids, 20));
          } else {
            t->Whole("nbkid26", 0);
          }
          t->End();
        }
        std::vector<Job> jobs = Jobs(m, y);
        const bool adult = age >= 16;
        if (TableOut* t = Get(out, "labrsumm");
            t && adult && !Rng::For(o_.seed, {kRowStream, 2, m, year}).Chance(10)) {
          t->Begin(y, m);
          t->Text("personid", p.id);
          int main_job = kNoJob;
          int best = -1;
          for (const Job& j : jobs) {
            if (j.hours > best) {
              best = j.hours;
              main_job = j.id;
            }
          }
          t->Whole("mnjob28", main_job);
          t->Whole("nbjob28", static_cast<int64_t>(jobs.size()));
          t->Text("mulj28", jobs.size() > 1 ? "1" : "2");
          t->Text("lfsta28", jobs.empty() ? (t->rng().Chance(300) ? "3" : "4")
                                          : (jobs.front().end == 0 ? "1" : "2"));
          t->End();
        }
        for (const Job& j : jobs) {
          const uint64_t jid = static_cast<uint64_t>(j.id);
          if (TableOut* t = Get(out, "jobsect")) {
            t->Begin(y, m, jid);
            t->Text("personid", p.id);
            t->Whole("jobid", j.id);
            t->Text("jbstd29", DateText(j.start));
            t->Text("jbend29", j.end ? DateText(j.end) : "99999999");
            int32_t until = j.end ? j.end : engine::JulianDay(y, 12, 31);
            t->Whole("jbten29", std::clamp((until - j.start) / 30, 0, 600));
            t->Whole("hrswj29", j.hours);
            t->Ordinary("hrwge29");
            t->End();
          }
          if (TableOut* t = Get(out, "employer")) {
            t->Begin(y, m, jid);
            t->Text("personid", p.id);
            t->Whole("jobid", j.id);
            t->End();
          }
          if (TableOut* t = Get(out, "abscsect")) {
            Rng r = Rng::For(o_.seed, {kRowStream, 3, m, year, jid});
            int n = r.Chance(150) ? static_cast<int>(r.Between(1, 3)) : 0;
            for (int k = 1; k <= n; ++k) {
              t->Begin(y, m, jid, static_cast<uint64_t>(k));
              t->Text("personid", p.id);
              t->Whole("jobid", j.id);
              t->Whole("abscid", k);
              int32_t from = DayIn(r, y);
              int32_t to = std::min(from + static_cast<int32_t>(r.Between(1, 60)),
                                    engine::JulianDay(y, 12, 31));
              t->Text("absdt30", DateText(from));
              t->Text("absen30", DateText(to));
              t->Whole("abswk30", (to - from) / 7);
              t->End();
            }
          }
        }
        if (TableOut* t = Get(out, "joblsect"); t && adult && age <= 70) {
          Rng r = Rng::For(o_.seed, {kRowStream, 4, m, year});
          int n = r.Chance(180) ? static_cast<int>(r.Between(1, 2)) : 0;
          for (int k = 1; k <= n; ++k) {
            t->Begin(y, m, static_cast<uint64_t>(k));
            t->Text("personid", p.id);
            t->Whole("spellid", k);
            int32_t from = DayIn(r, y);
            int32_t to = std::min(from + static_cast<int32_t>(r.Between(7, 180)),
                                  engine::JulianDay(y, 12, 31));
            t->Text("jlbeg31", DateText(from));
            t->Text("jlend31", DateText(to));
            t->Whole("jlwks31", (to - from) / 7);
            t->End();
          }
        }
        if (TableOut* t = Get(out, "compsatn"); t && adult) {
          const Variable* type = m_.FindVariable("comptype");
          Rng r = Rng::For(o_.seed, {kRowStream, 5, m, year});
          if (type != nullptr) {
            uint64_t k = 0;
            for (const Code& c : type->codes) {
              ++k;
              if (c.reserved || c.range || !r.Chance(120)) continue;
              t->Begin(y, m, k);
              t->Text("personid", p.id);
              t->Text("comptype", c.text);
              int first = static_cast<int>(r.Between(1, 12));
              int last = static_cast<int>(r.Between(first, 12));
              t->Whole("fstmo32", first);
              t->Whole("lstmo32", last);
              t->Whole("mths32", last - first + 1);
              t->End();
            }
          }
        }
        if (TableOut* t = Get(out, "dec31rel")) {
          for (size_t o : at_end) {
            if (o == m) continue;
            const Person& q = pop_.persons[o];
            t->Begin(y, m, o);
            t->Text("personid", p.id);
            t->Text("relatvid", q.id);
            t->Text("relcd27", RelationCode(p, q));
            t->Whole("relag27", std::clamp(q.Age(y), 0, 120));
            t->Text("relsx27", q.sex == 1 ? "1" : "2");
            t->Text("relbg27",
                    DateText(engine::JulianDay(q.birth_year, q.birth_month, q.birth_day)));
            t->End();
          }
        }
        for (auto& [name, t] : out) {
          if (Known(name)) continue;
          t->Begin(y, m);
          t->Text("personid", p.id);
          t->End();
        }
      }
      if (at_end.empty()) continue;
      // The household and its families, once each, as the year-end records name them.
      std::map<int, std::vector<size_t>> efs;
      std::map<int, std::vector<size_t>> cfs;
      for (size_t m : at_end) {
        efs[pop_.persons[m].ef].push_back(m);
        cfs[pop_.persons[m].ef * 100 + pop_.persons[m].cf].push_back(m);
      }
      auto count_kids = [&](const std::vector<size_t>& ms) {
        int n = 0;
        for (size_t m : ms) n += pop_.persons[m].Age(y) < 18 ? 1 : 0;
        return n;
      };
      auto has = [&](const std::vector<size_t>& ms, Role r) {
        return std::any_of(ms.begin(), ms.end(),
                           [&](size_t m) { return pop_.persons[m].role == r; });
      };
      if (TableOut* t = Get(out, "dec31hh")) {
        t->Begin(y, hi);
        t->Text("hhldid", h.number);
        t->Whole("hhsiz25", static_cast<int64_t>(at_end.size()));
        t->Whole("nbfam25", static_cast<int64_t>(efs.size()));
        t->End();
      }
      for (const auto& [ef, ms] : efs) {
        TableOut* t = Get(out, "dec31fam");
        if (t == nullptr) break;
        t->Begin(y, hi, static_cast<uint64_t>(ef));
        t->Text("familyid", h.number + Two(ef));
        const bool spouse = has(ms, Role::kSpouse), kids = has(ms, Role::kChild);
        t->Text("eftyp23", ms.size() == 1   ? "1"
                           : spouse && kids ? "3"
                           : spouse         ? "2"
                           : kids           ? "4"
                                            : "5");
        t->Whole("efsiz23", static_cast<int64_t>(ms.size()));
        t->Whole("efkid23", count_kids(ms));
        t->End();
      }
      for (const auto& [key, ms] : cfs) {
        TableOut* t = Get(out, "dec31cf");
        if (t == nullptr) break;
        t->Begin(y, hi, static_cast<uint64_t>(key));
        t->Text("cfid", h.number + Two(key / 100) + Two(key % 100));
        const bool spouse = has(ms, Role::kSpouse), kids = has(ms, Role::kChild);
        t->Text("cftyp24", ms.size() == 1 ? "1" : spouse ? "2" : kids ? "4" : "1");
        t->Whole("cfsiz24", static_cast<int64_t>(ms.size()));
        t->Whole("cfkid24", count_kids(ms));
        t->End();
      }
    }
    CloseAll(out, s);
  }

  const Model& m_;
  const GenerateOptions& o_;
  Population pop_;
  std::vector<PersonState> state_;
  std::map<std::string, uint64_t> table_ids_;
  std::set<std::pair<std::string, int>> skip_;
};

bool IsYearName(const std::string& n) {
  return n.size() >= 4 && engine::fs::EqualsNoCase(n.substr(0, 4), "YEAR");
}

// Removes the survey tables an earlier run left, and the year folders that become empty.
void ClearOut(const Model& m, const fs::path& out) {
  if (!fs::exists(out)) return;
  if (!fs::is_directory(out)) throw ModelError(out.string() + " is not a directory");
  auto ours = [&](const fs::path& p) {
    std::string ext = p.extension().string();
    if (!engine::fs::EqualsNoCase(ext, ".dbf") && !engine::fs::EqualsNoCase(ext, ".cdx")) {
      return false;
    }
    for (const auto& t : m.tables) {
      if (engine::fs::EqualsNoCase(p.stem().string(), t.name)) return true;
    }
    return false;
  };
  std::vector<fs::path> files, folders;
  for (const auto& e : fs::directory_iterator(out)) {
    if (e.is_directory() && IsYearName(e.path().filename().string())) {
      folders.push_back(e.path());
      for (const auto& f : fs::directory_iterator(e.path())) {
        if (f.is_regular_file() && ours(f.path())) files.push_back(f.path());
      }
    } else if (e.is_regular_file() && ours(e.path())) {
      files.push_back(e.path());
    }
  }
  for (const auto& f : files) fs::remove(f);
  for (const auto& d : folders) {
    if (fs::is_empty(d)) fs::remove(d);
  }
}

}  // namespace

GenerateSummary GenerateDemo(const Model& model, const GenerateOptions& o) {
  if (o.first_year < 1900 || o.last_year > 2098 || o.first_year > o.last_year) {
    throw ModelError("the years must lie within 1900-2098, the first not after the last");
  }
  for (const Drop& d : o.drops) {
    const SurveyTable* t = model.FindTable(d.table);
    if (t == nullptr) throw ModelError("--drop " + d.table + ": no such table in tbltable");
    if (d.year != 0 && (!t->islong || d.year < o.first_year || d.year > o.last_year)) {
      throw ModelError("--drop " + d.table + "@" + std::to_string(d.year) +
                       ": not a year-dependent table, or the year lies outside the data");
    }
  }
  if (o.incomplete_year != 0 &&
      (o.incomplete_year < o.first_year || o.incomplete_year > o.last_year)) {
    throw ModelError("--incomplete-year " + std::to_string(o.incomplete_year) +
                     " lies outside the data years");
  }
  if (model.FindTable("loadcntl") == nullptr || model.FindTable("dec31m") == nullptr) {
    throw ModelError("the catalogue names no loadcntl and dec31m tables");
  }
  Generator g(model, o);
  ClearOut(model, o.out);
  fs::create_directories(o.out);
  return g.Run();
}

}  // namespace velk::tools::demo

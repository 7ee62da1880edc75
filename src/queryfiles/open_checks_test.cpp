#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <functional>

#include "engine/dbf/table.h"
#include "engine/fs/faulty_os.h"
#include "frame/window_set.h"
#include "queryfiles/open_query.h"
#include "queryfiles/save_commands.h"
#include "queryfiles/set_change.h"
#include "queryfiles/testing/query_set_fixture.h"
#include "queryfiles/unzipquery.h"
#include "queryfiles/zipquery.h"

namespace velk::queryfiles {
namespace {

namespace sfs = std::filesystem;
namespace dbf = engine::dbf;
using engine::Value;
using testing::QueryFilesTest;
using testing::QueryState;
using Lines = std::vector<std::string>;

// A saved query "good" on screen and a copy of its set named "bad" to spoil.
class OpenChecks : public QueryFilesTest {
 public:
  sfs::path Dir() const { return dir; }

  void SetUp() override {
    QueryFilesTest::SetUp();
    Choose("tblvarbi", "v_name", "age26");
    Choose("tblyear", "cyear", "1997");
    AddWhere("   ", 1, "age26 more than 20");
    AddOrderBy("age26", "", "A");
    Touched();
    d.screen.ChooseFile(PathIn("good.SQT"));
    cmdsaveasquery_Click(p());
    ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00001"});
    for (const char* ending : {".SQT", ".SPT", ".SYT", ".SRT", ".SOT", "z.CDX"}) {
      sfs::copy_file(dir / ("good" + std::string(ending)), dir / ("bad" + std::string(ending)));
    }
    d.screen.Clear();
  }

  // A parameter file of the given fields and one record.
  void WriteParameters(const std::vector<dbf::FieldSpec>& fields, const std::vector<Value>& row,
                       uint8_t version = 0) {
    dbf::CreateOptions options;
    options.version = version;
    auto t = dbf::Table::Create(dir / "bad.SPT", fields, options);
    t->Append(row);
  }

  // The set "good" and the files a crash may leave beside it, by their names in capitals (names
  // match without regard to case). The index's bytes are left out: it records when its table was
  // written, so no two saves give the same index.
  std::map<std::string, std::string> Set() {
    std::map<std::string, std::string> out;
    for (const auto& [name, bytes] : Files(dir)) {
      if (!name.starts_with("good") && !name.starts_with(".~")) continue;
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out[upper] = upper == "GOODZ.CDX" ? std::string() : bytes;
    }
    return out;
  }
  // The files of "good" as `files` has them, and nothing staged.
  void PutBack(const std::map<std::string, std::string>& files) {
    for (const auto& e : sfs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("good") || name.starts_with(".~")) sfs::remove(e.path());
    }
    for (const auto& [name, bytes] : files) {
      if (name.starts_with("good")) std::ofstream(dir / name, std::ios::binary) << bytes;
    }
  }

  // Opens "bad"; returns the code of the last message and its text.
  const frame::ScriptedScreen::Shown* OpenBad() {
    d.screen.ChooseFile(PathIn("bad.SQT"));
    cmdopenquery_Click(*d.q);
    return d.screen.LastMessage();
  }
};

using Field = dbf::FieldSpec;
const Field kUnit{.name = "cunitanaly", .type = 'C', .width = 2};
const Field kLong{.name = "llong", .type = 'L'};
const Field kWeight{.name = "cWeight", .type = 'C', .width = 8, .nullable = true};
const Field kSort{.name = "lSort", .type = 'L'};
const Field kScope{.name = "lOutscope", .type = 'L'};
const Field kPanel{.name = "cPanel", .type = 'C', .width = 7};

struct Spoiled {
  const char* name;
  std::function<void(OpenChecks&)> spoil;
  const char* code;
  const char* named;  // what the message must name besides the file
};

class SpoiledSet : public OpenChecks, public ::testing::WithParamInterface<Spoiled> {};

TEST_P(SpoiledSet, IsRefusedNamingTheFaultAndTheQueryOnScreenStays) {
  GetParam().spoil(*this);
  const QueryState before = State();
  const frame::Globals names = p().g;
  const frame::ScriptedScreen::Shown* last = OpenBad();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->code, GetParam().code) << last->text;
  EXPECT_NE(last->text.find("bad."), std::string::npos) << last->text;
  EXPECT_NE(last->text.find(GetParam().named), std::string::npos) << last->text;
  const Lines codes = d.screen.MessageCodes();
  EXPECT_EQ(std::find(codes.begin(), codes.end(), "I00003"), codes.end());
  EXPECT_EQ(State(), before);
  EXPECT_EQ(p().g.gcquerytbl, names.gcquerytbl);
  EXPECT_EQ(p().g.gcparmtbl, names.gcparmtbl);
  EXPECT_EQ(p().g.gcfnamewithoutpath, "good");
  EXPECT_TRUE(p().g.gcnewquery.empty());
  EXPECT_FALSE(p().trap.armed);
}

const Spoiled kSpoiled[] = {

    Spoiled{"no_unit",
            [](OpenChecks& t) {
              t.WriteParameters({kLong, kWeight}, {Value::Logical(false), Value::Null()});
            },
            "E00120", "cunitanaly"},
    Spoiled{"no_llong",
            [](OpenChecks& t) {
              t.WriteParameters({kUnit, kWeight}, {Value::Text("01"), Value::Null()});
            },
            "E00120", "llong"},
    Spoiled{"llong_of_another_type",
            [](OpenChecks& t) {
              t.WriteParameters({kUnit, {.name = "llong", .type = 'C', .width = 1}},
                                {Value::Text("01"), Value::Text("T")});
            },
            "E00120", "llong"},
    Spoiled{"no_record",
            [](OpenChecks& t) {
              dbf::Table::Create(t.Dir() / "bad.SPT", {{kUnit, kLong}});
            },
            "E00120", "no record"},
    Spoiled{"weight_of_no_survey",
            [](OpenChecks& t) {
              t.WriteParameters({kUnit, kLong, kWeight},
                                {Value::Text("01"), Value::Logical(false), Value::Text("age26")});
            },
            "E00121", "age26"},
    Spoiled{"unit_not_in_catalogue",
            [](OpenChecks& t) {
              t.WriteParameters({kUnit, kLong}, {Value::Text("99"), Value::Logical(false)});
            },
            "E00120", "99"},
    Spoiled{"panel_of_a_cross_sectional_query",
            [](OpenChecks& t) {
              t.WriteParameters({kUnit, kLong, kWeight, kSort, kScope, kPanel},
                                {Value::Text("01"), Value::Logical(false), Value::Null(),
                                 Value::Logical(true), Value::Logical(false), Value::Text("3")});
            },
            "E00120", "panel"},
    Spoiled{"sort_direction_neither_A_nor_D",
            [](OpenChecks& t) {
              auto o = engine::dbf::Table::Open(t.Dir() / "bad.SOT", dbf::OpenMode::kExclusive);
              const int f = o->FieldIndex("cascdesc");
              std::vector<Value> row;
              for (int i = 0; i < static_cast<int>(o->fields().size()); ++i) {
                row.push_back(i == f ? Value::Text("X") : o->Get(1, i));
              }
              o->Append(row);
            },
            "E00120", "direction"},
    Spoiled{"restrictions_not_a_table",
            [](OpenChecks& t) {
              std::ofstream(t.Dir() / "bad.SRT", std::ios::binary | std::ios::trunc) << "garbage";
            },
            "E00120", "bad.SRT"},
    Spoiled{"variables_without_v_name",
            [](OpenChecks& t) {
              dbf::Table::Create(t.Dir() / "bad.SQT", {{{.name = "lchosen", .type = 'L'}}});
            },
            "E00120", "v_name"}};

INSTANTIATE_TEST_SUITE_P(Cases, SpoiledSet, ::testing::ValuesIn(kSpoiled),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(OpenChecks, AWeightFieldThatCannotHoldNullReadsItsBlankAsTheDefault) {
  WriteParameters({kUnit, kLong, {.name = "cWeight", .type = 'C', .width = 8}},
                  {Value::Text("01"), Value::Logical(false), Value::Text("")}, 0x03);
  OpenBad();
  EXPECT_EQ(d.screen.MessageCodes().front(), "I00003");
  EXPECT_EQ(p().g.gcWeight, "default");
  EXPECT_EQ(p().g.gcfnamewithoutpath, "bad");
}

TEST_F(OpenChecks, ANameOfTheOldRulesOpensWithTheAdviceToSaveAs) {
  for (const char* ending : {".SQT", ".SPT", ".SYT", "z.CDX"}) {
    sfs::copy_file(dir / ("good" + std::string(ending)), dir / ("c-s1" + std::string(ending)));
  }
  d.screen.ChooseFile(PathIn("c-s1.SQT"));
  cmdopenquery_Click(*d.q);
  const Lines codes = d.screen.MessageCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), "I00003");
  EXPECT_EQ(codes.back(), "I00074");
}

// --- a set change across a crash ---

TEST_F(OpenChecks, ACrashAfterTheJournalIsFinishedAndOneBeforeItIsUndone) {
  const std::string old_spt = Files(dir).at("good.SPT");
  // Before the journal: staged files alone are an unfinished change and go.
  std::ofstream(dir / ".~good.SPT", std::ios::binary) << "half";
  std::ofstream(dir / ".~good.SQT", std::ios::binary) << "half";
  std::ofstream(dir / ".~good.zip", std::ios::binary) << "half an archive";
  EXPECT_TRUE(RecoverSet(dir / "good"));
  EXPECT_FALSE(sfs::exists(dir / ".~good.SPT"));
  EXPECT_FALSE(sfs::exists(dir / ".~good.SQT"));
  EXPECT_FALSE(sfs::exists(dir / ".~good.zip"));
  EXPECT_EQ(Files(dir).at("good.SPT"), old_spt);

  // After it: a journal whose first rename was made and whose others were not is carried out.
  std::ofstream(dir / ".~good.SYT", std::ios::binary) << "new years";
  std::ofstream(dir / ".~good.journal", std::ios::binary)
      << "query set change 1\n.~good.SPT\tgood.SPT\n.~good.SYT\tgood.SYT\n\tgood.SRT\nend\n";
  EXPECT_TRUE(RecoverSet(dir / "good"));
  const auto files = Files(dir);
  EXPECT_EQ(files.at("good.SPT"), old_spt);
  EXPECT_EQ(files.at("good.SYT"), "new years");
  EXPECT_EQ(files.count("good.SRT"), 0u);
  EXPECT_EQ(files.count(".~good.journal"), 0u);
  EXPECT_FALSE(RecoverSet(dir / "good"));
}

// An Os that stops the process, as a kill would, at its n-th rename: that rename and every later
// write, sync, rename and unlink fail.
class KilledAtRename : public engine::fs::Os {
 public:
  explicit KilledAtRename(int nth) : left_(nth) {}
  bool fired() const { return fired_; }
  ssize_t PWrite(int fd, const void* buf, size_t n, uint64_t offset) override {
    return fired_ ? Fail() : Os::PWrite(fd, buf, n, offset);
  }
  int FSync(int fd) override { return fired_ ? Fail() : Os::FSync(fd); }
  int Rename(const engine::fs::Path& from, const engine::fs::Path& to) override {
    if (fired_ || --left_ == 0) {
      fired_ = true;
      return Fail();
    }
    return Os::Rename(from, to);
  }
  int Unlink(const engine::fs::Path& path) override { return fired_ ? Fail() : Os::Unlink(path); }

 private:
  static int Fail() {
    errno = EIO;
    return -1;
  }
  int left_;
  bool fired_ = false;
};

// Runs `attempt` with the process killed at its nth write, then at its nth rename, for n = 1, 2,
// ... while the kill fires (`attempt` says whether it did); the number of attempts a kill stopped.
int KillAtEachWriteAndRename(
    const std::function<bool(engine::fs::Os&, const std::function<bool()>& fired)>& attempt) {
  int kills = 0;
  for (int nth = 1;; ++nth, ++kills) {
    SCOPED_TRACE("write " + std::to_string(nth));
    engine::fs::FaultyOs os;
    os.Arm(engine::fs::FaultyOs::Fault::kCrash, nth);
    if (!attempt(os, [&] { return os.fired(); })) break;
  }
  for (int nth = 1;; ++nth, ++kills) {
    SCOPED_TRACE("rename " + std::to_string(nth));
    KilledAtRename os(nth);
    if (!attempt(os, [&] { return os.fired(); })) break;
  }
  return kills;
}

TEST_F(OpenChecks, ASaveKilledAtAnyWriteOrRenameLeavesTheOldSetOrTheNew) {
  auto set = [this] { return Set(); };
  auto put_back = [this](const std::map<std::string, std::string>& files) { PutBack(files); };
  const auto old = set(), old_files = Files(dir);
  // The change: another variable, no sort key (the .SOT goes), a chosen weight.
  Choose("tblvarbi", "v_name", "sex26");
  s().Area("tblordby").Zap();
  p().g.gcWeight = "ilgwt26";
  Touched();
  prcsavequery(p(), "save");
  const auto now = set();
  ASSERT_NE(now, old);
  ASSERT_EQ(now.count("GOOD.SOT"), 0u);

  const int kills =
      KillAtEachWriteAndRename([&](engine::fs::Os& os, const std::function<bool()>& fired) {
        put_back(old_files);
        {
          engine::fs::ScopedOs use(os);
          prcsavequery(p(), "save");
        }
        if (!fired()) return false;
        RecoverSet(dir / "good");
        const auto after = set();
        EXPECT_TRUE(after == old || after == now);
        return true;
      });
  EXPECT_GT(kills, 10);
  EXPECT_EQ(set(), now);
}

TEST_F(OpenChecks, AnUnzipKilledAtAnyWriteOrRenameLeavesTheOldSetOrTheArchived) {
  d.screen.ChooseFile(PathIn("good.SQT"));
  zipquery(p(), "mainmenu");
  ASSERT_EQ(d.screen.MessageCodes(), Lines{"I00050"});
  sfs::rename(dir / "good.zip", dir / "archive.zip");
  PutBack({});
  const auto archived = [&] {
    d.screen.Clear();
    d.screen.ChooseFile(PathIn("archive.zip"));
    unzipquery(p());
    return Set();
  }();
  // Over a later save of the query with another variable and no sort key.
  PutBack({});
  Choose("tblvarbi", "v_name", "sex26");
  s().Area("tblordby").Zap();
  Touched();
  d.screen.Clear();
  d.screen.ChooseFile(PathIn("good.SQT"));
  cmdsaveasquery_Click(p());
  const auto later = Set(), later_files = Files(dir);
  ASSERT_NE(later, archived);

  const int kills =
      KillAtEachWriteAndRename([&](engine::fs::Os& os, const std::function<bool()>& fired) {
        PutBack(later_files);
        d.screen.Clear();
        d.screen.ChooseFile(PathIn("archive.zip"));
        d.screen.Answer(frame::kAnswerYes);
        {
          engine::fs::ScopedOs use(os);
          unzipquery(p());
        }
        if (!fired()) return false;
        RecoverSet(dir / "good");
        const auto after = Set();
        EXPECT_TRUE(after == later || after == archived);
        return true;
      });
  EXPECT_GT(kills, 6);
  EXPECT_EQ(Set(), archived);
}

TEST_F(OpenChecks, OpenFinishesAChangeACrashLeft) {
  // Save As over "bad" killed after its journal: Open shows the new set, not a mix.
  Choose("tblvarbi", "v_name", "sex26");
  Touched();
  d.screen.ChooseFile(PathIn("bad.SQT"));
  d.screen.Answer(frame::kAnswerYes);
  cmdsaveasquery_Click(p());
  const QueryState saved = State();
  const auto files = Files(dir);
  // As if the renames had not been made yet: the new files staged, the old ones in place.
  for (const char* ending : {".SQT", ".SPT", ".SYT", ".SRT", ".SOT", "z.CDX"}) {
    const std::string f = "bad" + std::string(ending);
    sfs::rename(dir / f, dir / (".~" + f));
    sfs::copy_file(dir / ("good" + std::string(ending)), dir / f);
  }
  std::string journal = "query set change 1\n";
  for (const char* ending : {".SQT", ".SPT", ".SYT", ".SRT", ".SOT", "z.CDX"}) {
    journal += ".~bad" + std::string(ending) + "\tbad" + std::string(ending) + "\n";
  }
  std::ofstream(dir / ".~bad.journal", std::ios::binary) << journal + "end\n";
  OpenBad();
  EXPECT_EQ(State(), saved);
  EXPECT_EQ(Files(dir), files);
}

}  // namespace
}  // namespace velk::queryfiles

#include "queryfiles/deletequery.h"

#include "queryfiles/testing/query_files_fixture.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;
using testing::Codes;
using testing::QueryFiles;

class Delete : public QueryFiles {
 protected:
  // Every file Delete knows of, and a data dictionary beside them.
  std::map<std::string, std::string> Everything(const std::string& name) {
    std::map<std::string, std::string> files;
    for (std::string_view ending : kDeletedEndings) {
      if (ending != ".DBF") files[name + std::string(ending)] = "x";
    }
    files[name + ".DIC"] = "dictionary";
    return files;
  }
  // A directory of saved queries of its own (the query directory holds the database queries).
  fs::Path Dir() { return f.root.path() / "saved queries"; }
  void Pick(const fs::Path& query) { f.screen.ChooseFile(Text(query)); }
};

TEST_F(Delete, DeletesEveryKindOfFileAndTheRegistrationButNotTheDictionary) {
  const fs::Path dir = Dir();
  Write(dir, Everything("q"));
  Register(dir, "q.DBF");
  f.p->session.SetDatabase("systemdb");
  const std::string querydir = f.p->g.gcQuerydir, fname = f.p->g.gcfnamewithoutpath;

  Pick(dir / "q.SQT");
  f.screen.Answer(frame::kAnswerNo);
  deletequery(*f.p);

  EXPECT_EQ(f.screen.MessageCodes(), Codes{"Q00007"});
  EXPECT_FALSE(Queries().IsRegistered("q"));
  EXPECT_EQ(Contents(dir), (std::map<std::string, std::string>{{"q.DIC", "dictionary"}}));
  EXPECT_EQ(f.p->session.database()->name(), "systemdb");
  EXPECT_EQ(f.p->g.gcQuerydir, querydir);
  EXPECT_EQ(f.p->g.gcfnamewithoutpath, fname);
}

TEST_F(Delete, UnregisteredResultAsksFirstAndTheLoopGoesOnUntilNo) {
  const fs::Path dir = Dir();
  Write(dir, QuerySet("old", false));
  // Pass 1: not registered, No: nothing deleted. Pass 2: cancelled at once. Pass 3: Yes deletes.
  Pick(dir / "old.SQT");
  f.screen.Answer(frame::kAnswerNo);
  f.screen.Answer(frame::kAnswerYes);
  f.screen.ChooseFile(std::nullopt);
  f.screen.Answer(frame::kAnswerYes);
  Pick(dir / "old.SQT");
  f.screen.Answer(frame::kAnswerYes);
  f.screen.Answer(frame::kAnswerNo);
  deletequery(*f.p);
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"Q00008", "Q00006", "Q00006", "Q00008", "Q00007"}));
  EXPECT_TRUE(f.screen.ScriptDone());
  EXPECT_TRUE(Contents(dir).empty());
}

TEST_F(Delete, APickThatNamesNoSetIsRefused) {
  // A name that breaks the name rules, of a query whose files are already gone: the dialog asks
  // again, and a cancel there deletes nothing.
  Pick(Dir() / "2004 data.SQT");
  f.screen.ChooseFile(std::nullopt);
  f.screen.Answer(frame::kAnswerNo);
  deletequery(*f.p);
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"I00036", "Q00006"}));
  EXPECT_TRUE(f.screen.ScriptDone());
}

TEST_F(Delete, APeriodInTheDirectoryNeverMakesAnotherSetsPrefix) {
  // "my.dir/newq" cut at the last period of the whole path would be "my": the files of the set
  // "my" beside the directory. Neither that pick nor a set inside the directory touches them.
  const fs::Path dir = Dir(), inner = Dir() / "my.dir";
  Write(dir, Everything("my"));
  Write(dir, {{"myz.CDX", "x"}});
  Write(inner, QuerySet("q", false));
  const std::map<std::string, std::string> outside = Contents(dir);
  Pick(inner / "newq");
  Pick(inner / "q.SQT");
  f.screen.Answer(frame::kAnswerYes);  // Q00008: q's result is not registered
  f.screen.Answer(frame::kAnswerNo);
  deletequery(*f.p);
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"I00036", "Q00008", "Q00007"}));
  EXPECT_TRUE(Contents(inner).empty());
  EXPECT_EQ(Contents(dir), outside);
}

TEST_F(Delete, SameNameRegisteredElsewhereIsLeftAlone) {
  const fs::Path dir = Dir(), other = f.root.path() / "other queries";
  Write(dir, QuerySet("q", false));
  Write(dir, {{"q.DBF", "an unregistered result"}});
  Register(other, "q.dbf");
  Pick(dir / "q.SQT");
  f.screen.Answer(frame::kAnswerYes);
  f.screen.Answer(frame::kAnswerNo);
  deletequery(*f.p);
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"Q00008", "Q00007"}));
  EXPECT_TRUE(Contents(dir).empty());
  ASSERT_TRUE(Queries().IsRegistered("q"));
  EXPECT_TRUE(fs::FileExists(other / "q.dbf"));
}

TEST_F(Delete, RegistrationOfAResultAlreadyGoneIsRemoved) {
  const fs::Path dir = Dir();
  Write(dir, QuerySet("q", true));
  Register(dir, "q.dbf");
  fs::Delete(dir / "q.dbf");
  Pick(dir / "q.sqt");
  f.screen.Answer(frame::kAnswerNo);
  deletequery(*f.p);
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"Q00007"});
  EXPECT_FALSE(Queries().IsRegistered("q"));
  EXPECT_TRUE(Contents(dir).empty());
}

}  // namespace
}  // namespace velk::queryfiles

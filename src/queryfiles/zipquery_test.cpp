/*
 * Runs the zip and unzip commands against real directories and checks both the messages shown and
 * the files left on disk. A test first queues what the user will pick or answer on the fake
 * screen, then calls the command, then compares message codes and directory contents. The screen
 * collects codes across calls until it is cleared, so tests with several commands either clear it
 * between them or expect the joined list. Finished archives are read back through Python's
 * zipfile, so a mistake shared by the packing and unpacking code cannot hide itself. A
 * parameterised suite feeds unzip archives it must refuse and expects the directory to stay
 * unchanged.
 */
#include "queryfiles/zipquery.h"

#include <cctype>
#include <ostream>

#include "engine/fs/faulty_os.h"
#include "queryfiles/testing/query_files_fixture.h"
#include "queryfiles/unzipquery.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;
using testing::Codes;
using testing::QueryFiles;

class Zip : public QueryFiles {
 protected:
  // Query > Zip of the query `name` in `dir`, picked in the dialog.
  void ZipFromMenu(const fs::Path& dir, const std::string& name) {
    // The choice has to be queued before the command runs, because the dialog consumes it inside
    // the call. The variables file stands for the whole query.
    f.screen.ChooseFile(Text(dir / (name + ".SQT")));
    zipquery(*f.p, "mainmenu");
  }
  void UnzipFromMenu(const fs::Path& archive) {
    f.screen.ChooseFile(Text(archive));
    unzipquery(*f.p);
  }
};

TEST_F(Zip, RoundTripKeepsTheBytesAndTheOrderOfTheEntries) {
  // The first round packs only the four required files, the second adds restrictions and sort
  // order.
  for (bool optional : {false, true}) {
    SCOPED_TRACE(optional);
    const fs::Path dir = f.root.path() / (optional ? "with options" : "plain");
    const auto set = QuerySet("Income", optional);
    Write(dir, set);
    const std::string querydir = f.p->g.gcQuerydir, querytbl = f.p->g.gcquerytbl;

    ZipFromMenu(dir, "Income");
    EXPECT_EQ(f.screen.MessageCodes(), Codes{"I00050"});
    // The query on screen keeps its names.
    EXPECT_EQ(f.p->g.gcQuerydir, querydir);
    EXPECT_EQ(f.p->g.gcquerytbl, querytbl);
    // Each line is name, compression method (8 is deflate) and unpacked size: "parameters" plus
    // one control byte is 11, "vars" plus two bytes is 6. The endings are lower case although the
    // files on disk are upper case, because Pack builds entry names from kArchiveEndings.
    std::string expected =
        "ok\nIncome.spt 8 11\nIncome.sqt 8 6\nIncome.syt 8 5\nIncomez.cdx 8 600\n";
    if (optional) expected += "Income.srt 8 12\nIncome.sot 8 10\n";
    EXPECT_EQ(PythonListing(dir / "Income.zip"), expected);

    // With the variables file gone, unzip has nothing to ask about, so the only message is I00050.
    for (const auto& [name, bytes] : set) fs::Delete(dir / name);
    f.screen.Clear();
    UnzipFromMenu(dir / "Income.zip");
    EXPECT_EQ(f.screen.MessageCodes(), Codes{"I00050"});
    for (const auto& [name, bytes] : set) {
      // The originals were deleted, so the unpacked files take the archive's lower-case endings;
      // Resolve finds them from the upper-case names of the set.
      EXPECT_EQ(Read(fs::Resolve(dir / name)), bytes) << name;
    }
    // The extra file is the archive itself; anything more would be a leftover of packing or
    // staging.
    EXPECT_EQ(Contents(dir).size(), set.size() + 1);
    f.screen.Clear();
  }
}

TEST_F(Zip, ZippingAgainReplacesTheArchive) {
  const fs::Path dir = QueryDir();
  Write(dir, QuerySet("q", true));
  ZipFromMenu(dir, "q");
  // If the second run added to the old archive instead of starting afresh, q.srt would still be
  // listed.
  fs::Delete(dir / "q.SRT");
  ZipFromMenu(dir, "q");
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"I00050", "I00050"}));
  EXPECT_EQ(PythonListing(dir / "q.zip"),
            "ok\nq.spt 8 11\nq.sqt 8 6\nq.syt 8 5\nqz.cdx 8 600\nq.sot 8 10\n");
}

TEST_F(Zip, CancelLeavesTheArchiveAlone) {
  const fs::Path dir = QueryDir();
  Write(dir, {{"q.zip", "old archive"}});
  f.screen.ChooseFile(std::nullopt);
  zipquery(*f.p, "mainmenu");
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"I00008"});
  EXPECT_EQ(Read(dir / "q.zip"), "old archive");
}

TEST_F(Zip, CallerNamesChooseTheMenuOrTheRunPath) {
  Write(QueryDir(), QuerySet("q", false));
  // The run path opens no dialog and takes the query's name from this global, so the test sets it
  // by hand.
  f.p->g.gcfnamewithoutpath = "q";
  // Any case of "mainmenu" is the menu: a dialog, here cancelled.
  f.screen.ChooseFile(std::nullopt);
  zipquery(*f.p, "MainMenu");
  EXPECT_EQ(f.screen.FileDialogs().size(), 1u);
  EXPECT_EQ(f.screen.FileDialogs()[0].prompt, "Zip: ");
  f.screen.Clear();
  // A generator's name: the current query, the status window, no dialog and no closing message.
  zipquery(*f.p, "sqlwritepanel");
  EXPECT_TRUE(f.screen.FileDialogs().empty());
  EXPECT_TRUE(f.screen.MessageCodes().empty());
  EXPECT_TRUE(f.screen.StatusVisible());
  EXPECT_EQ(PythonListing(QueryDir() / "q.zip").substr(0, 3), "ok\n");
}

TEST_F(Zip, AFileThatCannotBeReadIsNamedAndNoArchiveIsLeft) {
  const fs::Path dir = QueryDir();
  auto set = QuerySet("q", false);
  // The years file is among the first kRequiredInArchive endings, so its absence is an error; a
  // missing .srt or .sot would just be skipped.
  set.erase("q.SYT");
  Write(dir, set);
  // The commands' dialog refuses a set without its years file (I00036) ...
  f.screen.ChooseFile(Text(dir / "q.SQT"));
  // After refusing the first choice the dialog asks again, and this second queued answer cancels
  // it.
  f.screen.ChooseFile(std::nullopt);
  zipquery(*f.p, "mainmenu");
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"I00036", "I00008"}));
  f.screen.Clear();
  // ... and a file that goes missing after the dialog is named.
  f.screen.ChooseFile(Text(dir / "q.SQT"));
  // PlainQueryDialog lets the incomplete set through, so the failure comes from Pack.
  zipquery(*f.p, "mainmenu", PlainQueryDialog);
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"E00030"});
  EXPECT_NE(f.screen.LastMessage()->text.find("q.syt"), std::string::npos);
  // q.spt and q.sqt were already packed when q.syt failed, so this also shows that a partial
  // archive is not kept.
  EXPECT_FALSE(fs::Exists(dir / "q.zip"));

  // An earlier archive stays as it was when the new one cannot be made.
  Write(dir, {{"q.zip", "earlier archive"}});
  const auto before = Contents(dir);
  f.screen.Clear();
  f.screen.ChooseFile(Text(dir / "q.SQT"));
  zipquery(*f.p, "mainmenu", PlainQueryDialog);
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"E00030"});
  // Comparing the whole directory also catches a leftover packing file, .~q.zip.
  EXPECT_EQ(Contents(dir), before);
}

TEST_F(Zip, ReadOnlyDirectoryFailsForZipAndUnzipAndLeavesItAsItWas) {
  // The directory refuses every change through the file seam, as a read-only one does to anyone
  // but the superuser.
  fs::FaultyOs os;
  fs::ScopedOs scoped(os);
  const fs::Path dir = f.root.path() / "locked";
  Write(dir, QuerySet("q", false));
  const auto written = Contents(dir);
  // Armed only after the query's files are written, since the setup needs the directory writable.
  os.ArmDenied(dir);
  ZipFromMenu(dir, "q");
  // Proves that the error came from the injected denial and not from some other failure.
  EXPECT_TRUE(os.fired());
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"E00030"});
  // The text matches the archive's name and also that of the packing file beside it, .~q.zip.
  EXPECT_NE(f.screen.LastMessage()->text.find("q.zip"), std::string::npos);
  EXPECT_EQ(Contents(dir), written);

  // An archive made elsewhere, unzipped into the locked directory.
  os.Disarm();
  const fs::Path source = f.root.path() / "source";
  Write(source, QuerySet("r", true));
  ZipFromMenu(source, "r");
  fs::Copy(source / "r.zip", dir / "r.zip");
  const auto before = Contents(dir);
  os.ArmDenied(dir);
  f.screen.Clear();
  UnzipFromMenu(dir / "r.zip");
  // Query r has no variables file here, so no question precedes the error.
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"E00033"});
  EXPECT_EQ(Contents(dir), before);
}

TEST_F(Zip, ANameTakenByADirectoryFailsAndLeavesTheDirectoryAsItWas) {
  const fs::Path dir = f.root.path() / "taken";
  Write(dir, QuerySet("q", false));
  // Pack checks for a non-regular file under the archive's name before it packs anything.
  fs::MakeDirs(dir / "q.zip");
  ZipFromMenu(dir, "q");
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"E00030"});
  EXPECT_NE(f.screen.LastMessage()->text.find("q.zip"), std::string::npos);
  EXPECT_TRUE(fs::DirExists(dir / "q.zip"));

  // Unzipped over the query with Yes: the years file's name is taken by a directory.
  const fs::Path source = f.root.path() / "source";
  Write(source, QuerySet("q", false));
  ZipFromMenu(source, "q");
  std::filesystem::remove(dir / "q.zip");
  fs::Copy(source / "q.zip", dir / "q.zip");
  fs::Delete(dir / "q.SYT");
  // The inner directory keeps q.syt from being empty, so a plain remove cannot clear the name.
  // q.SQT is still there, which is why Q00010 comes first.
  fs::MakeDirs(dir / "q.syt" / "inside");
  const auto before = Contents(dir);
  f.screen.Clear();
  f.screen.Answer(frame::kAnswerYes);
  UnzipFromMenu(dir / "q.zip");
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"Q00010", "E00033"}));
  EXPECT_NE(f.screen.LastMessage()->text.find("q.syt"), std::string::npos);
  // Contents records a directory as "<dir>", so this shows that q.syt is still one and that no
  // staged file stays behind.
  EXPECT_EQ(Contents(dir), before);
}

TEST_F(Zip, ArchiveOfAnotherZipToolIsUnzipped) {
  const fs::Path from = f.root.path() / "made elsewhere", to = QueryDir();
  const auto set = QuerySet("Wages", true);
  Write(from, set);
  // Changing directory first makes the entries bare names, which unzip requires. They keep
  // upper-case endings and follow the map's sorted order, .SOT first, so neither case nor order
  // may matter.
  std::string command =
      "cd '" + from.string() + "' && /usr/bin/zip -q -X '" + (to / "Wages.zip").string() + "'";
  for (const auto& [name, bytes] : set) command += " '" + name + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  UnzipFromMenu(to / "Wages.zip");
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"I00050"});
  for (const auto& [name, bytes] : set) EXPECT_EQ(Read(to / name), bytes) << name;
}

// Archives made by Python's zipfile: entries of any name, or bytes that are no archive.
struct Hostile {
  // Also becomes the test's name, so it must stay unique once other characters turn into
  // underscores.
  const char* what;
  const char* python;  // builds sys.argv[1]
  const char* code;    // the message
  const char* named;   // a text the message shows
};

// Shown as the case it is in test names.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.what; }

// Zip already brings the gtest base class, so only the parameter interface is added.
class HostileArchive : public Zip, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileArchive, IsRefusedWithNothingWritten) {
  const Hostile& c = GetParam();
  // One level below the query directory, so that a file landing one level up shows in the second
  // comparison.
  const fs::Path dir = QueryDir() / "inbox";
  fs::MakeDirs(dir);
  Python(std::string("import sys, zipfile\n") + c.python, {(dir / "q.zip").string()});
  const auto before = Contents(dir);
  const auto above = Contents(QueryDir());
  UnzipFromMenu(dir / "q.zip");
  EXPECT_EQ(f.screen.MessageCodes(), Codes{c.code});
  EXPECT_NE(f.screen.LastMessage()->text.find(c.named), std::string::npos)
      << f.screen.LastMessage()->text;
  EXPECT_EQ(Contents(dir), before);
  EXPECT_EQ(Contents(QueryDir()), above);
  // Joining a directory with an absolute path yields the absolute path, so an unchecked entry
  // would land here.
  EXPECT_FALSE(fs::Exists("/tmp/velk-zip-abs.spt"));
}

// Takes a Python list literal and joins it into the script by literal concatenation. Backslashes
// are unescaped twice, by C++ and by Python, so four in the source make one in the entry name.
#define ARCHIVE(entries) \
  "z = zipfile.ZipFile(sys.argv[1], 'w')\nfor n in " entries ": z.writestr(n, 'x')\nz.close()\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchive,
    ::testing::Values(
        Hostile{"parent", ARCHIVE("['q.spt', '../../x.sqt']"), "E00032", "../../x.sqt"},
        Hostile{"absolute", ARCHIVE("['/tmp/velk-zip-abs.spt']"), "E00032", "/tmp/velk-zip"},
        Hostile{"backslash", ARCHIVE("['q.spt', '..\\\\q.sqt']"), "E00032", "..\\q.sqt"},
        Hostile{"subdir", ARCHIVE("['q.spt', 'sub/q.sqt']"), "E00032", "sub/q.sqt"},
        Hostile{"extra", ARCHIVE("['q.spt', 'q.sqt', 'notes.txt']"), "E00032", "notes.txt"},
        Hostile{"two queries", ARCHIVE("['q.spt', 'r.sqt']"), "E00032", "r.sqt"},
        Hostile{"twice", ARCHIVE("['q.spt', 'Q.SPT']"), "E00032", "Q.SPT"},
        Hostile{"link",
                "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                "i = zipfile.ZipInfo('q.spt')\ni.create_system = 3\n"
                "i.external_attr = 0o120777 << 16\nz.writestr(i, '/etc/passwd')\nz.close()\n",
                "E00032", "q.spt"},
        Hostile{"empty", ARCHIVE("[]"), "E00031", "q.zip"},
        // 65 MB of zeros deflate to a few kilobytes.
        Hostile{"too large",
                "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                "z.writestr('q.sqt', 'x')\nz.writestr('q.srt', bytes(65 << 20))\nz.close()\n",
                "E00123", "q.srt"},
        Hostile{"not an archive", "open(sys.argv[1], 'w').write('no zip here' * 20)\n", "E00031",
                "q.zip"},
        Hostile{"damaged data",
                "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                "z.writestr('q.spt', 'A' * 100)\nz.writestr('q.sqt', 'B' * 100)\nz.close()\n"
                "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                "i = b.find(b'B' * 100)\nb[i + 50] = 67\nopen(sys.argv[1], 'wb').write(b)\n",
                "E00031", "q.zip"}),
    [](const auto& param_info) {
      // gtest accepts only letters, digits and underscores here, so "too large" becomes too_large.
      std::string name = param_info.param.what;
      // The cast matters because std::isalnum is undefined for negative char values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(Zip, RenamedArchiveAsksAboutTheQueryItHolds) {
  const fs::Path dir = f.root.path() / "mine", elsewhere = f.root.path() / "elsewhere";
  Write(elsewhere, QuerySet("a", false));
  ZipFromMenu(elsewhere, "a");
  Write(dir, {{"a.SQT", "mine"}, {"a.SPT", "my parameters"}});
  fs::Copy(elsewhere / "a.zip", dir / "b.zip");
  const auto before = Contents(dir);
  f.screen.Clear();

  f.screen.Answer(frame::kAnswerNo);
  UnzipFromMenu(dir / "b.zip");
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"Q00010", "I00008"}));
  // The archive is called b but holds query a, so the question names a; with equal names it gets
  // an empty text.
  EXPECT_NE(f.screen.shown()[1].text.find(" a"), std::string::npos);
  EXPECT_EQ(Contents(dir), before);

  f.screen.Clear();
  f.screen.Answer(frame::kAnswerYes);
  UnzipFromMenu(dir / "b.zip");
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"Q00010", "I00050"}));
  // Replaced under the names they had, none added beside them in another case.
  EXPECT_EQ(Read(dir / "a.SQT"), QuerySet("a", false)["a.SQT"]);
  EXPECT_EQ(Read(dir / "a.SPT"), QuerySet("a", false)["a.SPT"]);
  // The archive plus four files: a.SQT and a.SPT replaced, years and index added.
  EXPECT_EQ(Contents(dir).size(), 1u + 4u);
}

TEST_F(Zip, AfterUnzipTheSetIsExactlyTheArchivedQuery) {
  const fs::Path dir = f.root.path() / "exact";
  Write(dir, QuerySet("a", false));
  ZipFromMenu(dir, "a");
  // Over a query of the name that has restrictions and a sort order the archive lacks.
  Write(dir, QuerySet("a", true));
  f.screen.Clear();
  f.screen.Answer(frame::kAnswerYes);
  UnzipFromMenu(dir / "a.zip");
  EXPECT_EQ(f.screen.MessageCodes(), (Codes{"Q00010", "I00050"}));
  // Six files of the set were there; the two the archive lacks are removed in the same change that
  // replaces the other four.
  EXPECT_EQ(Contents(dir).size(), 1u + 4u);
  EXPECT_FALSE(fs::FileExists(dir / "a.SRT"));
  EXPECT_FALSE(fs::FileExists(dir / "a.SOT"));

  // Without the question (no variables file), strays of the name do not mix with it either.
  fs::Delete(dir / "a.SQT");
  Write(dir, {{"a.SPT", "stray"}, {"a.SRT", "stray"}});
  f.screen.Clear();
  UnzipFromMenu(dir / "a.zip");
  EXPECT_EQ(f.screen.MessageCodes(), Codes{"I00050"});
  EXPECT_EQ(Read(fs::Resolve(dir / "a.SPT")), QuerySet("a", false)["a.SPT"]);
  EXPECT_EQ(Read(fs::Resolve(dir / "a.sqt")), QuerySet("a", false)["a.SQT"]);
  EXPECT_FALSE(fs::FileExists(dir / "a.SRT"));
  EXPECT_EQ(Contents(dir).size(), 1u + 4u);
}

TEST_F(Zip, UnzipCancelledSaysNothing) {
  // Unlike zip from the menu, which reports I00008 on Cancel, unzip returns without a message.
  f.screen.ChooseFile(std::nullopt);
  unzipquery(*f.p);
  EXPECT_TRUE(f.screen.MessageCodes().empty());
}

}  // namespace
}  // namespace velk::queryfiles

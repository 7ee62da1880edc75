#include "frame/startup.h"

#include "engine/session/session.h"
#include "frame/data_dir.h"
#include "frame/error_trap.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::frame {
namespace {

using engine::dbf::OpenMode;
constexpr std::string_view kStartupName = "startup";

bool AnotherCopy(int n) { return n == 1705 || n == 1569 || n == 3 || n == 1881 || n == 2005; }

void CloseStartTables(Program& p) {
  for (const char* t : {"tblsyscf", "tblmess1", "tblyear", "tblPanel"}) p.session.Close(t);
}

}  // namespace

StartupResult startup(Program& p) {
  Globals& g = p.g;
  g.gnerror = 0;
  g.gcDataTable = std::string(kStartupName);
  ArmTrap(p, false);

  bool opened =
      VELK_TRAPPED(p, kStartupName,
                   p.session.Use("tblsyscf", {.mode = OpenMode::kExclusive, .alias = "tblsyscf"}));
  if (AnotherCopy(g.gnerror)) {
    g.gnerror = 0;
    TrapOff(p);
    return StartupResult::kAnotherCopy;
  }
  if (!opened) {
    TrapOff(p);
    return StartupResult::kFailed;
  }

  bool ready = VELK_TRAPPED(p, kStartupName, {
    p.session.Use("tblmess1", {.mode = OpenMode::kShared, .alias = "tblmess1"});
    p.session.Use("tblyear", {.mode = OpenMode::kExclusive, .alias = "tblyear"});
    p.session.Use("tblPanel", {.mode = OpenMode::kExclusive, .alias = "tblPanel"});
  });
  std::string stored;
  ready = ready && VELK_TRAPPED(p, kStartupName, {
            engine::WorkArea& cf = p.session.Area("tblsyscf");
            cf.GoTop();
            engine::Value dir = cf.Get("cdatadir"), lang = cf.Get("cchosenlang");
            stored = dir.is_text() ? RTrim(dir.text()) : std::string();
            g.gclanguage = lang.is_text() && AllTrim(lang.text()) == "F" ? "F" : "E";
          });
  bool usable = false;
  ready = ready && VELK_TRAPPED(p, kStartupName, CHECKDATADIR(p, usable, WithSeparator(stored)));
  if (!ready) {
    TrapOff(p);
    CloseStartTables(p);
    return StartupResult::kFailed;
  }

  // A refused choice has said why; the dialog comes back without the general prompt.
  // A message whose text could not be read has said so in the program's own words; the start ends.
  bool explained = false;
  while (!usable) {
    if (!explained) {
      g.gnerror = kBadDataDirectory;
      faterror(p, "", "", std::string(kStartupName), kBadDataDirectory);
      g.gnerror = 0;
      if (!p.message_table_fault.empty()) {
        CloseStartTables(p);
        return StartupResult::kFailed;
      }
      if (g.gndispcode != kAnswerOk) {
        CloseStartTables(p);
        return StartupResult::kCancelled;
      }
    }
    explained = false;
    auto chosen = p.screen.GetDirectory(stored, g.gclanguage == "E" ? "Where is your data?"
                                                                    : "O\xF9 sont vos donn\xE9"
                                                                      "es?");
    if (!chosen) continue;
    std::string dir = WithSeparator(*chosen);
    if (RefuseChosenDirectory(p, dir)) {
      if (!p.message_table_fault.empty()) {
        CloseStartTables(p);
        return StartupResult::kFailed;
      }
      explained = true;
      continue;
    }
    // The choice is kept before it is tested, so the next dialog starts there.
    if (!StoreDataDir(p, dir)) continue;
    stored = RTrim(dir);
    CHECKDATADIR(p, usable, dir);
  }

  // The guard passes to the window set still held: tblsyscf stays open for its data environment.
  for (const char* t : {"tblmess1", "tblyear", "tblPanel"}) p.session.Close(t);
  return StartupResult::kOpenWindowSet;
}

}  // namespace velk::frame

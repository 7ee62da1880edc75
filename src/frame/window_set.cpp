#include "frame/window_set.h"

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/session/session.h"
#include "frame/data_dir.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/text.h"

namespace velk::frame {
namespace {

using engine::dbf::OpenMode;
constexpr std::string_view kLoad = "FrsRetrieval.Load";

void OpenDataEnvironment(Program& p) {
  // Set first: the release closes whatever of it opened before a failure.
  p.window_set_open = true;
  for (const char* name : kDataEnvironment) {
    std::string_view n = name;
    // The settings table is the single-copy guard, open exclusively since start-up.
    if (n == "tblsyscf" && p.session.IsOpen(n)) continue;
    bool exclusive = n == "tblwhere" || n == "tblordby";
    engine::WorkArea& a = p.session.Use(
        n, {.mode = exclusive ? OpenMode::kExclusive : OpenMode::kShared, .alias = std::string(n)});
    if (n == "tblwhere") a.SetHideDeleted(true);
  }
}

bool Open(Program& p, std::string_view name, OpenMode mode, std::string_view order = {}) {
  return VELK_TRAPPED(p, kLoad, {
    engine::WorkArea& a = p.session.Use(name, {.mode = mode, .alias = std::string(name)});
    if (!order.empty()) a.SetOrder(order);
  });
}

bool OpenDatabases(Program& p) {
  const engine::fs::Path queries = p.systemdir() / "queries" / "queries.dbc";
  // An empty container stands in for a missing one, as the directories do.
  return VELK_TRAPPED(p, kLoad, p.session.OpenDatabaseFile(p.systemdir() / "systemdb")) &&
         VELK_TRAPPED(p, kLoad, {
           if (engine::fs::FileExists(queries)) {
             p.session.OpenDatabaseFile(queries);
           } else {
             p.session.CreateDatabaseFile(queries);
           }
         });
}

void InitialValues(Globals& g) {
  g.declared_by_load = true;
  g.glfirstrestrict = true;
  g.glQueryrun = false;
  g.glQueryregister = true;
  g.gcPanel = "0";
  g.gcwherefrom.clear();
  g.gcfnamewithoutpath.clear();
  g.gcfrmvariables = "default";
  g.GNRecsFiltered = 1;
  g.gnerror = 0;
  g.glkill = false;
  g.Gnmaxvar = 254;
  g.gnMaxgl = 32;
  g.gnvalcmdandor = 1;
  g.gnVariablecaption = 1;
  g.gcDataTable.clear();
}

// tblqueryflds: every variable chosen and not a sort key, written anew at each start.
void WriteQueryFields(Program& p) {
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  engine::WorkArea& out = p.session.CreateTableFile(p.systemdir() / "tblqueryflds.dbf",
                                                    {{.name = "v_name", .type = 'C', .width = 10}});
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    engine::Value chosen = vars.Get("lchosen"), sortkey = vars.Get("lorderby");
    if (chosen.is_logical() && chosen.logical() && !(sortkey.is_logical() && sortkey.logical())) {
      out.AppendBlank();
      out.Replace("v_name", vars.Get("v_name"));
    }
  }
  p.session.Close(out.alias());
}

void MarkFirstUnit(Program& p) {
  engine::WorkArea& u = p.session.Area("tblanaly");
  u.GoTop();
  if (!u.Eof()) u.Replace("lchosen", engine::Value::Logical(true));
}

// The steps of Load; false at the first that failed (already reported).
bool LoadSteps(Program& p) {
  OpenDataEnvironment(p);
  Globals& g = p.g;

  // 1-4: the global state, the shut-down hook and the program's directories.
  g.declared_by_load = true;
  p.shutdown_hook = true;
  g.gcSystemdir = PathText(p.systemdir()).value_or(p.systemdir().string());
  while (g.gcSystemdir.size() > 1 && g.gcSystemdir.back() == kSep) g.gcSystemdir.pop_back();
  g.gcQuerydir = g.gcSystemdir + kSep + "queries" + kSep;
  g.gcTempdir = g.gcQuerydir + "temp" + kSep;
  if (!VELK_TRAPPED(p, kLoad, engine::fs::MakeDirs(ToPath(g.gcQuerydir))) ||
      !VELK_TRAPPED(p, kLoad, engine::fs::MakeDirs(ToPath(g.gcTempdir)))) {
    return false;
  }
  // The run's temporary tables live there and go with the run: they are never synced.
  engine::fs::SetScratchDirectory(ToPath(g.gcTempdir));
  InitialValues(g);

  // 5-7: databases, the main window, the settings Load changes (the start-up program switched
  // safety off; compatibility was off; talk is on).
  if (!OpenDatabases(p)) return false;
  p.screen.SizeMainWindow(640, 470);
  g.GcSetSafetyOffStat = "OFF";
  g.GcSetCompatOffStat = "OFF";

  // 8: the data directory and the language of the settings record.
  bool read = VELK_TRAPPED(p, kLoad, {
    engine::WorkArea& cf = p.session.Area("tblsyscf");
    cf.GoTop();
    engine::Value dir = cf.Get("cdatadir"), lang = cf.Get("cchosenlang");
    p.cdatadir = TextOf(dir);
    std::string l = lang.is_text() ? AllTrim(lang.text()) : std::string();
    p.chosenlang = (l == "F" || l == "f") ? "F" : "E";
    g.gclanguage = p.chosenlang;
  });
  if (!read) return false;

  // 9-10: the year and panel tables; the years with missing data; the trap.
  if (!Open(p, "tblyear", OpenMode::kExclusive, "cyeard") ||
      !Open(p, "tblPanel", OpenMode::kExclusive)) {
    return false;
  }
  if (!p.testenvironment) {
    if (!VELK_TRAPPED(p, kLoad, badyearwarning(p))) return false;
    g.GcSetTalkOffStat = "ON";
    ArmTrap(p, true);
  } else {
    bool valid = false;
    CHECKDATADIR(p, valid, WithSeparator(p.cdatadir));
    if (!valid) {
      p.screen.ShowWaitWindow("Bad data directory " + p.cdatadir + ".  Select another.");
    } else {
      badyearwarning(p);
    }
  }

  // 11: the main menu and its default state.
  if (p.services.build_menu) p.services.build_menu();
  if (p.services.initmenuflags) p.services.initmenuflags();

  // 12-20: the catalogue and metadata tables, the current table kept.
  KeepCurrentArea keep(p.session);
  return Open(p, "tblanaly", OpenMode::kShared) && VELK_TRAPPED(p, kLoad, MarkFirstUnit(p)) &&
         Open(p, "tblcdebi", OpenMode::kShared, "c_set") &&
         Open(p, "tblvarbi", OpenMode::kShared, "v_name") &&
         VELK_TRAPPED(p, kLoad, WriteQueryFields(p)) &&
         VELK_TRAPPED(
             p, kLoad,
             p.session.Area("tblvarbi").SetRelation("c_codeset", p.session.Area("tblcdebi"))) &&
         Open(p, "tblqueryflds", OpenMode::kShared) &&
         Open(p, "tbltheme", OpenMode::kShared, "ct_code") &&
         Open(p, "tblsthem", OpenMode::kShared, "ct_code") &&
         Open(p, "tblssthm", OpenMode::kShared, "ct_code") &&
         Open(p, "tblwgt", OpenMode::kShared) && VELK_TRAPPED(p, kLoad, setyearrange(p));
}

}  // namespace

LoadResult WindowSetLoad(Program& p) {
  p.loading = true;
  p.message_table_fault.clear();
  bool ok = false;
  try {
    ok = LoadSteps(p);
  } catch (const std::exception& e) {
    // An error while the trap is off (the data directory prompt turned it off, or the data
    // environment's own open): reported with what the engine says of the file, and Load ends.
    ReportUntrapped(p, e, kLoad);
  }
  p.loading = false;
  // A message whose text could not be read said so; the program does not go on without it.
  if (ok && p.message_table_fault.empty()) return LoadResult::kLoaded;
  TrapOff(p);
  return LoadResult::kFailed;
}

void WindowSetInit(Program& p) {
  if (p.services.newquery) p.services.newquery("INIT");
  // The toolbar was made before the later subsystems registered their Clicks: every button and
  // entry now shows its command as it stands.
  ShowCommandStates(p);
}

void ReleaseWindowSet(Program& p) {
  // Destroy: the talk, safety and compatibility settings have no effect of their own here. Forms
  // made before a failed Load go too.
  for (auto it = p.services.destroy_forms.rbegin(); it != p.services.destroy_forms.rend(); ++it) {
    if (*it) (*it)();
  }
  p.services.destroy_forms.clear();
  if (!p.window_set_open) return;
  // Unload, in its order; the restriction page's cursors are closed only when open.
  engine::Session& s = p.session;
  s.Close("tblyear");
  s.Close("tblPanel");
  s.Close("csrfieldsrestrict");
  s.Close("csrvalue");
  s.Close("tblqueryflds");
  if (engine::WorkArea* v = s.Find("tblvarbi")) v->ClearRelations();
  s.Close("tblvarbi");
  s.Close("tblcdebi");
  if (p.services.restore_menu) p.services.restore_menu();
  for (const char* t : {"tblanaly", "tblssthm", "tblsthem", "tbltheme", "tblwgt"}) s.Close(t);
  s.CloseDatabase("queries");
  s.CloseDatabase("systemdb");
  for (const char* t : kDataEnvironment) s.Close(t);
  p.window_set_open = false;
}

}  // namespace velk::frame

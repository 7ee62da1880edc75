#include <optional>
#include <string>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"
#include "output/browse.h"

namespace velk::output {
namespace {

namespace fs = engine::fs;

// What the command takes away while it runs. All but Restrict and Order come back at its end;
// those two wait for an operation that judges the query again.
constexpr std::string_view kTakenAway[] = {
    "mnuquery",    "mnuview",    "cmdquitsys",    "cmdnewquery", "cmdopenquery",
    "cmdrestrict", "cmdorderby", "cmdfind",       "cmdpreview",  "cmdviewresults",
    "cmddatadir",  "cmdbrowse",  "cmdchooselang", "cmdhelp",     "mnuhelp"};

bool StaysAway(std::string_view key) { return key == "cmdrestrict" || key == "cmdorderby"; }

// Whatever way the command ends (a table shown, the dialog cancelled, an error escaping the
// browse window), the table it opened goes, its commands come back and the current database, table
// and the table being opened are as they were.
class BrowseScope {
 public:
  explicit BrowseScope(frame::Program& p)
      : p_(p),
        area_(p.session.current_number()),
        database_(p.session.database() != nullptr ? p.session.database()->name() : std::string()),
        data_table_(p.g.gcDataTable) {}
  BrowseScope(const BrowseScope&) = delete;
  BrowseScope& operator=(const BrowseScope&) = delete;
  ~BrowseScope() {
    if (!opened_.empty() && p_.session.IsOpen(opened_)) p_.session.Close(opened_);
    for (std::string_view key : kTakenAway) {
      if (!StaysAway(key)) frame::enabletoolbutton(p_, key);
    }
    frame::RedrawMenuBar(p_);
    p_.g.gcDataTable = data_table_;
    p_.session.set_default_dir(p_.systemdir());
    p_.session.SetDatabase(database_);
    p_.session.Select(area_);
  }
  void Opened(std::string alias) { opened_ = std::move(alias); }

 private:
  frame::Program& p_;
  int area_;
  std::string database_;
  std::string data_table_;
  std::string opened_;
};

}  // namespace

void cmdbrowse_Click(frame::Program& p) {
  frame::Globals& g = p.g;
  engine::Session& s = p.session;
  g.gnerror = 0;
  g.gcbrowsetable = " ";
  BrowseScope scope(p);
  for (std::string_view key : kTakenAway) frame::disabletoolbutton(p, key);
  frame::RedrawMenuBar(p);

  for (;;) {
    g.gclanguage = p.chosenlang;
    const std::optional<std::string> chosen = p.screen.GetFile(
        {.prompt = std::string(p.InLanguage("Select table", "Choissez un tableau")),
         .start_dir = g.gcQuerydir,
         .types = {"dbf", "sqr"},
         .must_exist = true});
    if (!chosen || frame::AllTrim(*chosen).empty()) break;
    const fs::Path file = fs::Resolve(frame::ToPath(frame::RTrim(*chosen)));
    if (!fs::FileExists(file)) {
      frame::dispmess(p, "I00033");
      continue;
    }
    // The table's name is the file's, without its directory and its extension (a directory may
    // hold a period).
    const std::string name = fs::StemText(file);
    s.SetDatabase("queries");
    if (!s.database()->IsRegistered(name)) {
      frame::dispmess(p, "I00035");
      continue;
    }
    // A result table is one of the program's own: one held by another program is reported as
    // such by the handler (the fatal error window names the file and the error).
    s.set_default_dir(p.systemdir());
    frame::ArmTrap(p, true);
    g.gcbrowsetable = name;
    g.gcDataTable = std::string(frame::kSystemTable);
    const bool opened = VELK_TRAPPED(
        p, "cmdbrowse",
        s.UseFile(file, {.mode = engine::dbf::OpenMode::kReadOnly, .alias = name, .area = 0}));
    if (!opened) {
      // The handler has said why (I00031 for a file that is no table); another file may be
      // picked.
      g.gnerror = 0;
      continue;
    }
    scope.Opened(name);
    if (p.services.frmbrowse) p.services.frmbrowse();
    break;
  }
}

}  // namespace velk::output

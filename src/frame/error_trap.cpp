#include "frame/error_trap.h"

#include <ctime>

#include "engine/error.h"
#include "engine/fs/text_file.h"
#include "engine/value/cp1252.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::frame {
namespace {

constexpr std::string_view kHandlerTitle = "Error Message / Message d'Erreur ";

std::string NumberText(std::optional<int> n) {
  return std::to_string(n && *n != 0 ? *n : kMissingNumber);
}

// Both languages, as the handler shows I00027 and I00031.
std::string Bilingual(Program& p, std::string_view code) {
  return MessageText(p, code, "E") + " / \r" + MessageText(p, code, "F");
}

// The dump never fails the program: a dump that cannot be written is skipped.
void WriteDump(Program& p, std::string_view cmess, std::string_view cmess1,
               std::string_view cprogname, int nerrcode, std::optional<int> nlineno) {
  try {
    const engine::fs::Path dir = p.session.default_dir();
    engine::fs::Delete(engine::fs::Resolve(dir / "sysDump.txt"));
    engine::fs::DeleteMatching(dir, "sysDump.D*.T*.txt");
    const std::time_t now = p.clock.Now();
    engine::fs::TextFileWriter out(dir / DumpFileName(now));
    char stamp[32];
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
    out.Line("Diagnostic dump " + std::string(stamp));
    out.Line("");
    auto line = [&](std::string_view name, char type, std::string_view value) {
      std::string n(name);
      if (n.size() < 28) n.resize(28, ' ');
      out.Line(n + ' ' + type + "  " + std::string(value));
    };
    line("cmess (faterror)", 'C', "\"" + std::string(cmess) + "\"");
    line("cmess1 (faterror)", 'C', "\"" + std::string(cmess1) + "\"");
    line("cprogname (faterror)", 'C', "\"" + std::string(cprogname) + "\"");
    line("nerrcode (faterror)", 'N', std::to_string(nerrcode));
    line("nlineno (faterror)", nlineno ? 'N' : 'U',
         nlineno ? std::to_string(*nlineno) : "(no value)");
    line("FrsRetrieval.chosenlang", 'C', "\"" + p.chosenlang + "\"");
    line("FrsRetrieval.cdatadir", 'C', "\"" + p.cdatadir + "\"");
    line("FrsRetrieval.testenvironment", 'L', p.testenvironment ? ".T." : ".F.");
    for (const DumpEntry& e : DumpGlobals(p.g)) line(e.name, e.type, e.value);
    out.Commit();
  } catch (...) {
    // Skipped: the error itself is still shown.
  }
}

bool In(int n, std::initializer_list<int> set) {
  for (int x : set) {
    if (n == x) return true;
  }
  return false;
}

}  // namespace

bool RunReported(Program& p, std::string_view routine, const std::function<void()>& fn,
                 std::string_view line_text, std::source_location where) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    if (!p.trap.armed) {
      ReportUntrapped(p, e, routine);
      return false;
    }
    std::optional<int> lineno;
    if (p.trap.passes_line) lineno = static_cast<int>(where.line());
    faterror(p, ErrorText(e), line_text.empty() ? routine : line_text, routine, ErrorNumber(e),
             lineno);
    return false;
  }
}

std::string DumpFileName(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char buf[48];
  std::strftime(buf, sizeof buf, "sysDump.D%Y%m%d.T%H%M%S.txt", &tm);
  return buf;
}

void ArmTrap(Program& p, bool passes_line) {
  p.g.gnerror = 0;
  p.trap = {.armed = true, .passes_line = passes_line};
}

void TrapOff(Program& p) { p.trap.armed = false; }

void faterror(Program& p, std::string_view cmess, std::string_view cmess1,
              std::string_view cprogname, int nerrcode, std::optional<int> nlineno) {
  KeepCurrentArea keep(p.session);
  p.g.gndispcode = 0;
  if (p.g.gnerror == 0) p.g.gnerror = nerrcode;
  WriteDump(p, cmess, cmess1, cprogname, nerrcode, nlineno);

  const int n = p.g.gnerror;
  auto box = [&](std::string code, std::string text, Icon icon, Buttons buttons) {
    MessageBox m{.code = code,
                 .title = std::string(kHandlerTitle) + code.substr(1),
                 .text = std::move(text),
                 .icon = icon,
                 .buttons = buttons};
    p.g.gndispcode = p.screen.ShowMessage(m);
    TrapOff(p);
  };
  auto fatal = [&](bool trap_off_anyway) {
    FatalError f{.number = NumberText(n),
                 .message = std::string(cmess),
                 .line_text = std::string(cmess1),
                 .program = std::string(cprogname),
                 .line_number = NumberText(nlineno)};
    bool by_quit = p.screen.ShowFatalError(f);
    if (by_quit || trap_off_anyway) TrapOff(p);
  };

  const bool in_use = In(n, {3, 1705});
  if (In(n, {1569, 1881}) || (in_use && SameNoCase(p.g.gcDataTable, kStartup))) {
    box("E00012",
        "Cannot start this program as another version of this program is currently running./ \r"
        "Ne peut pas lancer ce programme car une autre version de ce programme est pr\xE9sentement "
        "en ex\xE9"
        "cution.",
        Icon::kInformation, Buttons::kOk);
  } else if (in_use &&
             (SameNoCase(p.g.gcDataTable, kSystemTable) || p.loading || IsBlank(p.g.gcDataTable))) {
    // A catalogue or system table held elsewhere (the window set's Load among them): no query is
    // running and no data table is named, so the fatal error window names the file.
    fatal(true);
  } else if (in_use) {
    box("E00013", MessageText(p, "E00013", p.g.gclanguage) + " " + p.g.gcDataTable,
        Icon::kInformation, Buttons::kOk);
  } else if (In(n, {13, 15}) && (SameNoCase(p.g.gcDataTable, kStartup) || p.loading)) {
    // A catalogue table of the start (start-up or the window set's Load) that is damaged: the
    // fatal error window names the file and what is wrong with it, and the start ends.
    fatal(true);
  } else if (In(n, {13, 15}) && (p.escape.armed || (!IsBlank(p.g.gcDataTable) &&
                                                    !SameNoCase(p.g.gcDataTable, kSystemTable)))) {
    // A damaged survey table met by a run (or while it opens its data tables): what is wrong and
    // with which file is in the engine's text, which the fatal error window shows.
    fatal(true);
  } else if (In(n, {13, 15})) {
    box("I00031", Bilingual(p, "I00031"), Icon::kInformation, Buttons::kOk);
  } else if (n == kBadDataDirectory) {
    box("I00027", Bilingual(p, "I00027"), Icon::kExclamation, Buttons::kOkCancel);
  } else {
    fatal(false);
  }
}

// The engine's messages name files by their file-system (UTF-8) path and tables by their
// Windows-1252 names; a message that reads as UTF-8 is brought to the program's texts.
std::string ErrorText(const std::exception& e) {
  std::string m = e.what();
  if (auto t = engine::Utf8ToCp1252(m)) return *t;
  return m;
}

int ErrorNumber(const std::exception& e) {
  if (auto* ee = dynamic_cast<const engine::Error*>(&e)) return ee->code();
  return 0;
}

bool Trapped(Program& p, std::string_view step, std::string_view routine, int line,
             const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    if (!p.trap.armed) throw;
    std::optional<int> lineno;
    if (p.trap.passes_line) lineno = line;
    faterror(p, ErrorText(e), step, routine, ErrorNumber(e), lineno);
    return false;
  }
}

void ReportUntrapped(Program& p, const std::exception& e, std::string_view routine) {
  p.screen.ShowFatalError({.number = NumberText(ErrorNumber(e)),
                           .message = ErrorText(e),
                           .line_text = "",
                           .program = std::string(routine),
                           .line_number = NumberText(std::nullopt)});
}

}  // namespace velk::frame

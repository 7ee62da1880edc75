// runquery: runs a saved query from the shell, through the code the program's View Results and
// Submit run, with a screen that prints every message and answers Yes and OK.
//
//   runquery --program DIR --data DIR [--set OPTION=on|off]... QUERY.SQT
//
// DIR of --program is a program directory (as mkcatalogue builds it); --data the survey's data
// directory, stored in its settings for this and later runs. Each --set switches an output option
// of the settings (writesas, writetxt, writelbl, writecde, printrpt, lunivariate, zipfiles,
// keeptab) before the run. The query's set is opened as Open opens it. Messages are printed in the
// encoding of the terminal's locale. Exit status: 0 when the run produced its result and no error
// was shown; 1 when the start failed, the query could not be opened, the run was refused, stopped
// or produced nothing, or an error was shown; 2 for a usage error.

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assembly/assemble.h"
#include "definition/query_screens.h"
#include "engine/session/session.h"
#include "engine/value/cp1252.h"
#include "frame/commands.h"
#include "frame/error_trap.h"
#include "frame/output_options.h"
#include "frame/program.h"
#include "frame/screen.h"
#include "frame/startup.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "generation/run_control.h"
#include "queryfiles/open_query.h"
#include "queryfiles/save_commands.h"
#include "tools/runquery/shell_screen.h"

namespace {

using namespace velk;

int Usage() {
  std::cerr << "usage: runquery --program DIR --data DIR [--set OPTION=on|off]... QUERY.SQT\n";
  return 2;
}

// The program's Windows-1252 texts in the encoding of the terminal's locale: UTF-8 as such, any
// other through iconv, a character the encoding lacks transliterated or shown as "?".
tools::ShellScreen::Encoder TerminalEncoder() {
  std::setlocale(LC_CTYPE, "");
  const std::string codeset = nl_langinfo(CODESET);
  if (codeset == "UTF-8" || codeset == "utf8") return engine::Cp1252ToUtf8;
  if (codeset == "CP1252" || codeset == "WINDOWS-1252") return {};
  return [codeset](std::string_view text) {
    iconv_t cd = iconv_open((codeset + "//TRANSLIT").c_str(), "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return engine::Cp1252ToUtf8(text);
    std::string in(text), out;
    char* from = in.data();
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* to = buffer;
      size_t room = sizeof buffer;
      const size_t done = iconv(cd, &from, &left, &to, &room);
      out.append(buffer, static_cast<size_t>(to - buffer));
      if (done == static_cast<size_t>(-1) && errno != E2BIG) {
        out += '?';
        ++from;
        --left;
      }
    }
    iconv_close(cd);
    return out;
  };
}

// The paths the program takes as Windows-1252 text: one it cannot hold is refused by name.
std::optional<std::string> ProgramPath(const std::string& given) {
  const std::filesystem::path path = std::filesystem::absolute(given);
  std::optional<std::string> text = frame::PathText(path);
  if (!text) {
    std::cerr << "runquery: this path holds characters outside Windows-1252 (Western European), "
                 "which the program cannot use: "
              << path.string() << "\n";
  }
  return text;
}

bool KnownOption(const std::string& name) {
  for (const frame::OutputOption& o : frame::kOutputOptions) {
    if (name == o.field) return true;
  }
  return false;
}

// The shell's side of the program: the menu's prompts (TakeMenuPrompts); a headless run has no menu
// to put back, no event loop to end, and shows no browse window (its result stays on disk). The
// output options dialog is its Submit with the options as set.
class ShellFront : public assembly::Front {
 public:
  // `result_shown` becomes true when a run reaches the browse of its result table: the run
  // produced its result.
  explicit ShellFront(bool& result_shown) : result_shown_(result_shown) {}
  void Frame(frame::Program& p) override {
    tools::TakeMenuPrompts(p);
    p.services.restore_menu = [] {};
    p.services.end_event_loop = [] {};
  }
  void Definition(definition::QueryScreens& q) override {
    q.p.services.show_options = [&p = q.p] { p.services.submitquery(); };
  }
  void Output(frame::Program& p) override {
    p.services.frmbrowse = [&shown = result_shown_] { shown = true; };
  }

 private:
  bool& result_shown_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string program_dir, data_dir, query;
  std::vector<std::pair<std::string, bool>> sets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--program" || a == "--data" || a == "--set") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--program") {
        program_dir = v;
      } else if (a == "--data") {
        data_dir = v;
      } else {
        const size_t eq = v.find('=');
        if (eq == std::string::npos || !KnownOption(v.substr(0, eq)) ||
            (v.substr(eq + 1) != "on" && v.substr(eq + 1) != "off")) {
          return Usage();
        }
        sets.emplace_back(v.substr(0, eq), v.substr(eq + 1) == "on");
      }
    } else if (!a.starts_with("--") && query.empty()) {
      query = a;
    } else {
      return Usage();
    }
  }
  if (program_dir.empty() || data_dir.empty() || query.empty()) return Usage();
  const std::filesystem::path programdir = std::filesystem::absolute(program_dir);
  const std::optional<std::string> program_text = ProgramPath(program_dir);
  const std::optional<std::string> data_text = ProgramPath(data_dir);
  const std::optional<std::string> query_text = ProgramPath(query);
  if (!program_text || !data_text || !query_text) return 1;

  // The settings before the start reads them: the data directory and the output options. A
  // settings table that cannot be written (missing, held by another program) ends the run here.
  try {
    engine::Session s;
    s.set_default_dir(programdir);
    engine::WorkArea& cf = s.Use("tblsyscf");
    cf.GoTop();
    cf.Replace("cdatadir", engine::Value::Text(frame::WithSeparator(*data_text)));
    for (const auto& [name, on] : sets) cf.Replace(name, engine::Value::Logical(on));
  } catch (const std::exception& e) {
    std::cerr << "runquery: the settings cannot be written: " << e.what() << "\n";
    return 1;
  }

  tools::ShellScreen screen(*query_text, std::cout, TerminalEncoder());
  frame::Program p(programdir, screen);
  definition::QueryScreens q(p);
  bool result_shown = false;
  try {
    if (frame::startup(p) != frame::StartupResult::kOpenWindowSet) return 1;
    ShellFront front(result_shown);
    if (assembly::AssembleLogic(q, front) != assembly::Assembled::kReady) {
      frame::ReleaseWindowSet(p);
      return 1;
    }
    // The query screen's first focus: the registry check.
    p.services.queryregister();
    p.g.glQueryregister = false;

    queryfiles::cmdopenquery_Click(q);
    if (p.g.gcnewquery.empty() || screen.error_shown) {
      frame::ReleaseWindowSet(p);
      return 1;
    }
    // View Results, then Submit with the options as set and the weight the query holds.
    queryfiles::cmdviewresults_Click(p, {.show_options = p.services.show_options});
  } catch (const std::exception& e) {
    frame::ReportUntrapped(p, e, "runquery");
    screen.error_shown = true;
  }
  frame::ReleaseWindowSet(p);
  // A run stopped or cleaned up after its browse has not produced its result either.
  for (const std::string& code : screen.codes) {
    if (code == "I00038" || code == "I00041" || code == "I00031") result_shown = false;
  }
  return screen.error_shown || !result_shown ? 1 : 0;
}

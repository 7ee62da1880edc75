// panel_queries: saves the two queries the panel benchmark runs (bench/panel/run.sh), defined on
// the program's own query screens and saved by its Save As: the person unit and the same variables,
// once by panel and once by years over the years that panel chose.
//
//   panel_queries --program DIR --out DIR --panel P VARIABLE...
//
// writes OUT/panel.SQT and OUT/years.SQT with the rest of their file sets and prints the years.
// Exit status 0 when both were saved, 1 otherwise (what the program showed is printed), 2 for a
// usage error.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "definition/install.h"
#include "definition/query_screens.h"
#include "definition/unit_type.h"
#include "definition/years.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/screen.h"
#include "frame/scripted_screen.h"
#include "frame/window_set.h"
#include "queryfiles/install.h"
#include "queryfiles/save_commands.h"

namespace {

using namespace velk;

int Usage() {
  std::cerr << "usage: panel_queries --program DIR --out DIR --panel P VARIABLE...\n";
  return 2;
}

// The query screens after a change of type (the new query confirmed when one is asked for): the
// person unit, then the variables ticked.
void Define(definition::QueryScreens& q, frame::ScriptedScreen& screen, int type,
            const std::vector<std::string>& variables) {
  if (q.p.save_button_enabled) screen.Answer(frame::kAnswerOk);
  definition::opgTypeAnal_InteractiveChange(q, type);
  engine::WorkArea& units = q.p.session.Area("tblanaly");
  int item = 0;
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    ++item;
    if (frame::TextOf(units, "cunitanno") == "01") break;
  }
  if (q.p.save_button_enabled) screen.Answer(frame::kAnswerOk);
  definition::CboUnitanal_DropDown(q);
  definition::CboUnitanal_Click(q, item);
  engine::WorkArea& vars = q.p.session.Area("tblvarbi");
  for (const std::string& name : variables) {
    vars.SetFilter("");
    for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
      if (frame::TextOf(vars, "v_name") == name)
        vars.Replace("lchosen", engine::Value::Logical(true));
    }
  }
}

bool Save(definition::QueryScreens& q, frame::ScriptedScreen& screen, const std::string& file) {
  screen.Clear();
  screen.ChooseFile(file);
  queryfiles::cmdsaveasquery_Click(q.p);
  const std::vector<std::string> codes = screen.MessageCodes();
  for (const frame::ScriptedScreen::Shown& s : screen.shown()) {
    if (!s.code.empty() && s.code != "I00001") std::cerr << s.code << " " << s.text << "\n";
  }
  return codes == std::vector<std::string>{"I00001"};
}

}  // namespace

int main(int argc, char** argv) {
  std::string program_dir, out, panel;
  std::vector<std::string> variables;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--program" || a == "--out" || a == "--panel") && i + 1 < argc) {
      (a == "--program" ? program_dir : a == "--out" ? out : panel) = argv[++i];
    } else if (!a.starts_with("--")) {
      variables.push_back(a);
    } else {
      return Usage();
    }
  }
  if (program_dir.empty() || out.empty() || panel.empty() || variables.empty()) return Usage();
  const std::filesystem::path outdir = std::filesystem::absolute(out);
  std::filesystem::create_directories(outdir);

  frame::ScriptedScreen screen;
  frame::Program p(std::filesystem::absolute(program_dir), screen);
  p.testenvironment = true;
  definition::QueryScreens q(p);
  if (frame::WindowSetLoad(p) != frame::LoadResult::kLoaded) return 1;
  definition::Install(q);
  queryfiles::Install(q);
  frame::WindowSetInit(p);

  // By panel: the panel's row ticked in the year grid, which chooses its years.
  Define(q, screen, definition::kLongitudinalPanel, variables);
  engine::WorkArea& panels = p.session.Area("tblPanel");
  for (panels.GoTop(); !panels.Eof(); panels.Skip()) {
    if (frame::TextOf(panels, "cPanel").starts_with(panel + " (")) break;
  }
  if (panels.Eof()) {
    std::cerr << "panel_queries: the data has no panel " << panel << "\n";
    return 1;
  }
  panels.Replace("lchosen", engine::Value::Logical(true));
  p.session.Select("tblPanel");
  definition::Grdyear_Click(q);
  std::vector<std::string> years;
  engine::WorkArea& y = p.session.Area("tblyear");
  for (y.GoTop(); !y.Eof(); y.Skip()) {
    if (frame::LogicalOf(y, "lchosen")) years.push_back(frame::TextOf(y, "cyear"));
  }
  if (!Save(q, screen, (outdir / "panel.SQT").string())) return 1;

  // By years: the same variables over the same years.
  Define(q, screen, definition::kLongitudinalYear, variables);
  for (y.GoTop(); !y.Eof(); y.Skip()) {
    const bool chosen =
        std::find(years.begin(), years.end(), frame::TextOf(y, "cyear")) != years.end();
    y.Replace("lchosen", engine::Value::Logical(chosen));
  }
  if (!Save(q, screen, (outdir / "years.SQT").string())) return 1;
  frame::ReleaseWindowSet(p);
  for (const std::string& year : years) std::cout << year << " ";
  std::cout << "\n";
  return 0;
}

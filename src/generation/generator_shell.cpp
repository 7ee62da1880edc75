#include "generation/generator_shell.h"

#include <array>

#include "definition/commands.h"
#include "definition/default_weight.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "generation/command_run.h"
#include "queryfiles/getqueryname.h"
#include "queryfiles/save_commands.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;

// The commands a run takes away whatever the answer to the save question; run control gives
// them back.
constexpr std::array<std::string_view, 5> kTakenAway = {"cmdchooselang", "mnuhelp", "cmdhelp",
                                                        "cmdsavequery", "cmdsaveasquery"};

// The width of the parameter file's weight field.
constexpr size_t kWeightWidth = 8;

bool DefaultWeightChosen(const frame::Program& p) {
  return frame::AllTrim(p.g.gcWeight) == "default";
}

}  // namespace

engine::dbf::OpenMode BeginRun(frame::Program& p) {
  engine::Session& s = p.session;
  const engine::dbf::OpenMode opening = s.default_mode();
  s.set_default_mode(engine::dbf::OpenMode::kShared);
  s.set_exact(true);
  p.g.gnerror = 0;
  p.g.gcnewquery.clear();
  p.g.gcDataTable = std::string(frame::kSystemTable);
  return opening;
}

bool SaveFirst(frame::Program& p) {
  frame::Globals& g = p.g;
  bool saved = true, asked = false;
  if (!definition::CommandEnabled(p, "cmdsavequery")) {
    g.gcnewquery = "yes";
  } else {
    frame::dispmess(p, "Q00003");
    asked = true;
    if (g.gndispcode == frame::kAnswerYes) {
      queryfiles::prcsavequery(p, "saveAs");
    } else {
      g.gcnewquery.clear();
    }
    saved = !g.gcnewquery.empty();
  }
  for (std::string_view key : kTakenAway) frame::disabletoolbutton(p, key);
  if (!saved) {
    g.gcnewquery.clear();
    frame::dispmess(p, "I00008");
    return false;
  }
  // A name of the rules of earlier versions cannot name the result table; a directory chosen in
  // the Save As just made is checked as the run's own were before it.
  if (!g.gcfnamewithoutpath.empty() &&
      !queryfiles::ValidNewQueryName(g.gcfnamewithoutpath, g.gcQuerydir)) {
    frame::dispmess(p, "I00074");
    g.gcnewquery.clear();
    return false;
  }
  if (asked && !RunPathsQuotable(p)) {
    g.gcnewquery.clear();
    return false;
  }
  return true;
}

bool HasMainJob(std::string_view control, bool longitudinal) {
  if (longitudinal) return control == "loadcntl";
  return control == "loadcntl" || control == "dec31fam" || control == "dec31cf" ||
         control == "dec31hh";
}

std::string RunWeight(frame::Program& p) {
  std::string weight = frame::RTrim(p.g.gcWeight);
  if (DefaultWeightChosen(p)) definition::defaultweight(p, weight);
  if (weight.size() > kWeightWidth) weight.resize(kWeightWidth);
  return frame::AllTrim(weight);
}

void RecordParameters(frame::Program& p, std::optional<bool> out_of_scope) {
  const frame::Globals& g = p.g;
  if (frame::AllTrim(g.gcparmtbl).empty()) return;
  const fs::Path file = fs::Resolve(frame::ToPath(g.gcparmtbl));
  if (!fs::FileExists(file)) return;
  frame::KeepCurrentArea keep(p.session);
  engine::WorkArea& parm = p.session.UseFile(
      file, {.mode = engine::dbf::OpenMode::kShared, .alias = "parmtbl", .select = false});
  parm.GoTop();
  if (!parm.Eof()) {
    // The default weight is a null, or a blank where the field cannot hold null (files of other
    // versions): both read back as the default.
    const int weight = parm.RequireField("cWeight");
    const engine::dbf::Field& field = parm.table().fields()[static_cast<size_t>(weight)];
    engine::Value v = !DefaultWeightChosen(p) ? engine::Value::Text(frame::RTrim(g.gcWeight))
                      : field.nullable        ? engine::Value::Null()
                                              : engine::Value::Text("");
    parm.Replace(weight, v);
    if (out_of_scope && parm.FieldIndex("lOutscope") >= 0) {
      parm.Replace("lOutscope", engine::Value::Logical(*out_of_scope));
    }
  }
  p.session.CloseArea(parm.number());
}

void RecordGuards(frame::Program& p) {
  frame::recordcurrentdbf(p, "nsqlwrcurrentworkarea", "nsqlwrcurrentrecno", "csqlwrcurrentfilter");
  p.session.Select("tblvarbi");
  frame::recordcurrentdbf(p, "ncurrentvarbiworkarea", "ncurrentvarbirecno", "ccurrentvarbifilter");
}

void RestoreGuards(frame::Program& p, std::string_view owner) {
  frame::restorecurrentdbf(p, "ncurrentvarbiworkarea", "ncurrentvarbirecno", "ccurrentvarbifilter",
                           owner);
  frame::restorecurrentdbf(p, "nsqlwrcurrentworkarea", "nsqlwrcurrentrecno", "csqlwrcurrentfilter",
                           owner);
}

RunGuards::RunGuards(frame::Program& p, std::string owner) : p_(p), owner_(std::move(owner)) {
  RecordGuards(p);
}

RunGuards::~RunGuards() {
  if (p_.g.glkill || p_.g.named.count("nsqlwrcurrentworkarea") == 0) return;
  try {
    RestoreGuards(p_, owner_);
  } catch (const std::exception& e) {
    frame::ReportUntrapped(p_, e, owner_);
  }
}

void ShowCallingForm(frame::Program& p) {
  if (frame::SameNoCase(p.g.gcwherefrom, "FRMVARIABLES")) p.g.glQueryrun = true;
  // The screen itself comes back through the query definition's hook.
  if (p.services.show_wherefrom) p.services.show_wherefrom();
}

}  // namespace velk::generation

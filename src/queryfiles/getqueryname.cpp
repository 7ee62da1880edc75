#include "queryfiles/getqueryname.h"

#include <array>

#include "engine/container/database.h"
#include "engine/dbf/table.h"
#include "engine/fs/fs.h"
#include "frame/line_writers.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/text.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

// The longest path a setting or a registration of the program holds.
constexpr size_t kMaxPath = 254;
// The longest suffix a file of the set (or of a run of it) adds to the query's path: "z.CDX".
constexpr size_t kLongestSuffix = 5;

struct Purpose {
  std::string_view word, type, prompt, button;
};
constexpr std::array<Purpose, 5> kPurposes{{
    {"saveAs", "sqt", "Save as: ", "Save"},
    {"open", "sqt", "Open: ", "Open"},
    {"delete", "sqt", "Delete: ", "Delete"},
    {"zip", "sqt", "Zip: ", "Zip"},
    {"unzip", "zip", "Unzip: ", "Unzip"},
}};

// Names the program gives its own working tables and files, besides the catalogue's tables.
constexpr std::array<std::string_view, 9> kWorkingNames{"tmp3716",      "tblQuerylist", "Registry",
                                                        "tblqueryflds", "otblwhere",    "otblordby",
                                                        "otblvarbi",    "systemdb",     "queries"};
constexpr std::string_view kWorkingPrefix = "X1A";

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The directory of a path: up to and including its last separator.
std::string DirectoryOf(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         fs::EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

bool SameDirectory(std::string_view a, std::string_view b) {
  return !a.empty() && !b.empty() && fs::SameFile(frame::ToPath(a), frame::ToPath(b));
}

bool InTblTable(frame::Program& p, std::string_view name) {
  const fs::Path path = fs::Resolve(p.systemdir() / "tbltable.dbf");
  if (!fs::FileExists(path)) return false;
  auto table = engine::dbf::Table::Open(path, engine::dbf::OpenMode::kReadOnly);
  const int field = table->FieldIndex("tablename");
  if (field < 0) return false;
  for (uint32_t r = 1; r <= table->RecordCount(); ++r) {
    if (engine::dbf::Table::IsDeleted(table->Record(r))) continue;
    if (frame::SameNoCase(frame::TextOf(table->Get(r, field)), name)) return true;
  }
  return false;
}

void SetCaption(frame::Program& p, std::string_view path, std::string_view text) {
  if (p.paths.Has(path)) p.paths.Set(path, text);
}

void SetCaptions(frame::Program& p) {
  const std::string& n = p.g.gcfnamewithoutpath;
  SetCaption(p, "FrmSubtheme.Caption",
             std::string(p.InLanguage("VELK Data Retrieval System: ",
                                      "Syst\xE8me d'extraction de donn\xE9"
                                      "es de l'TAVO: ")) +
                 n);
  SetCaption(p, "FrmSubsubtheme.Caption",
             std::string(p.InLanguage("Sub Sub Theme: ", "Sous Sous Th\xE8me: ")) + n);
  SetCaption(p, "FrmVariables.Caption", "Variables: " + n);
}

}  // namespace

bool ValidNewQueryName(std::string_view name, std::string_view dir) {
  if (name.empty() || !IsAsciiLetter(name.front())) return false;
  for (char c : name) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
  }
  return dir.size() + name.size() + kLongestSuffix <= kMaxPath;
}

bool ValidExistingQueryName(std::string_view name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos || !IsAsciiLetter(name[first])) return false;
  return name.find(' ') == std::string_view::npos;
}

bool validqueryname(frame::Program& p, std::string_view cName) {
  const std::string name = frame::RTrim(cName);
  if (engine::container::Database* systemdb = p.session.FindDatabase("systemdb");
      systemdb != nullptr && systemdb->IsRegistered(name)) {
    return false;
  }
  if (InTblTable(p, name)) return false;
  for (const fs::Entry& e : fs::List(p.systemdir(), "*.dbf", fs::ListKind::kFiles)) {
    if (frame::SameNoCase(fs::Path(e.name).stem().string(), name)) return false;
  }
  for (std::string_view w : kWorkingNames) {
    if (frame::SameNoCase(w, name)) return false;
  }
  return !(
      name.size() >= kWorkingPrefix.size() &&
      fs::EqualsNoCase(std::string_view(name).substr(0, kWorkingPrefix.size()), kWorkingPrefix));
}

void getqueryname(frame::Program& p, std::string_view cwherefrom) {
  frame::Globals& g = p.g;
  const Purpose* purpose = &kPurposes[0];
  for (const Purpose& candidate : kPurposes) {
    if (candidate.word == cwherefrom) purpose = &candidate;
  }
  const std::string_view what = purpose->word;
  const bool naming = what == "open" || what == "saveAs";
  const std::string querydir_before = g.gcQuerydir;
  std::string start = g.gcQuerydir;
  // After a refused name the dialog opens again where the user was, with the name typed.
  std::string typed;

  for (;;) {
    std::optional<std::string> chosen = p.screen.GetFile({.prompt = std::string(purpose->prompt),
                                                          .button = std::string(purpose->button),
                                                          .start_dir = start,
                                                          .file_name = typed,
                                                          .types = {std::string(purpose->type)},
                                                          .must_exist = what != "saveAs",
                                                          .save = what == "saveAs"});
    if (!chosen || frame::IsBlank(*chosen)) {
      g.gcnewquery.clear();
      g.Glprocerror = true;
      g.gcQuerydir = querydir_before;
      return;
    }
    const std::string path = frame::RTrim(*chosen);
    const std::string name = frame::TRIMFILENAME(path);
    const std::string dir = DirectoryOf(path);
    start = dir;
    typed = path.substr(dir.size());

    const bool rule1 = what == "open" ? ValidExistingQueryName(name) : ValidNewQueryName(name, dir);
    if (!rule1 && what != "delete") {
      frame::dispmess(p, "E00106");
      continue;
    }
    if (rule1) {
      if (!validqueryname(p, name)) {
        frame::dispmess(p, "E00003");
        continue;
      }
    }
    if (what == "saveAs" && SameDirectory(dir, g.gcTempdir)) {
      frame::dispmess(p, "E00107");
      continue;
    }
    const fs::Path base = frame::ToPath(dir + name);
    auto exists = [&](std::string_view suffix) {
      return fs::FileExists(fs::Path(base.string() + std::string(suffix)));
    };
    // Delete removes every file of the set the name makes: a name that makes no set (a name
    // typed without its extension, a file of another kind) would make a prefix of other sets.
    if (what == "delete" && !exists(".SQT")) {
      frame::dispmess(p, "I00036");
      continue;
    }
    if ((what == "open" || what == "zip") &&
        !(exists(".SQT") && exists(".SPT") && exists(".SYT") && exists("z.CDX"))) {
      frame::dispmess(p, "I00036");
      continue;
    }
    if (naming && !EndsWithNoCase(path, ".SQT")) {
      frame::dispmess(p, "I00037");
      continue;
    }
    if (what == "saveAs" && exists(".SQT")) {
      frame::dispmess(p, "Q00010");
      if (g.gndispcode != frame::kAnswerYes) continue;
    }
    if (what == "unzip" && !EndsWithNoCase(path, ".ZIP")) {
      frame::dispmess(p, "I00049");
      continue;
    }

    // Accepted.
    g.gcnewquery = path;
    if (rule1) g.gcQuerydir = dir;
    // The extension is cut inside the file's name only: a period of a directory is no extension.
    const size_t period = path.rfind('.');
    if (period == std::string::npos || period < dir.size()) {
      g.gcquerytbl = path;
      g.gcvarbitbl = path + ".SQT";
    } else {
      g.gcquerytbl = path.substr(0, period);
      g.gcvarbitbl = path;
    }
    g.gcfnamewithoutpath = name;
    if (naming) {
      g.gcwheretbl = g.gcquerytbl + ".SRT";
      g.gcordbytbl = g.gcquerytbl + ".SOT";
      g.gcparmtbl = g.gcquerytbl + ".SPT";
      g.gcyeartbl = g.gcquerytbl + ".SYT";
      g.gcsqlfile = g.gcquerytbl + ".SQL";
      g.gctxtfile = g.gcquerytbl + ".DAT";
      g.gnVariablecaption = 1;
      g.Glprocerror = false;
      SetCaptions(p);
    }
    return;
  }
}

}  // namespace velk::queryfiles

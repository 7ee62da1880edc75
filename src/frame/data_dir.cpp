#include "frame/data_dir.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/command/scanner.h"
#include "engine/session/session.h"
#include "engine/value/cp1252.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/text.h"

namespace velk::frame {
namespace {

constexpr std::string_view kMissing = "Missing dataset/Fichier absent: ";
constexpr int kFirstPanelYear = 1993;
// The width of the data directory's setting, tblsyscf.cdatadir.
constexpr size_t kMaxDataDirLength = 254;

std::optional<int> YearOf(std::string_view text) {
  std::string t = AllTrim(text);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoi(t);
}

// A directory text as a path; a relative one is taken against the program's directory.
engine::fs::Path Where(Program& p, std::string_view text) {
  return engine::fs::Join(p.session.default_dir(), text);
}

struct YearRow {
  std::string cyear{};
  bool lchosen;
  bool lvalid;
};

// tblyear as it stands, to put back when the Data Directory command gives up.
struct YearSnapshot {
  std::vector<YearRow> rows;
  std::string filter{};
  std::string order{};
  uint32_t recno = 0;
};

YearSnapshot TakeYears(engine::WorkArea& y) {
  TableState keep(y, true);
  return {.rows = ReadRows(
              y,
              [](engine::WorkArea& a) {
                return YearRow{TextOf(a, "cyear"), LogicalOf(a, "lchosen"), LogicalOf(a, "lvalid")};
              }),
          .filter = keep.filter(),
          .order = keep.order(),
          .recno = keep.recno()};
}

void PutYears(engine::WorkArea& y, const YearSnapshot& s) {
  y.SetFilter("");
  y.Zap();
  for (const YearRow& r : s.rows) {
    y.AppendBlank();
    y.Replace("cyear", engine::Value::Text(r.cyear));
    y.Replace("lchosen", engine::Value::Logical(r.lchosen));
    y.Replace("lvalid", engine::Value::Logical(r.lvalid));
  }
  y.SetOrder(s.order);
  y.SetFilter(s.filter);
  if (s.recno > 0 && s.recno <= y.RecCount()) {
    y.Go(s.recno);
  } else {
    y.GoTop();
  }
}

}  // namespace

bool CHECKDATADIR(Program& p, bool& lvaliddata, std::string_view cdir) {
  engine::WorkArea& years = p.session.Area("tblyear");
  years.SetFilter("");
  years.Zap();
  // A blank directory names no directory at all (not the program's).
  std::vector<engine::fs::Entry> entries;
  if (!IsBlank(cdir)) entries = engine::fs::List(Where(p, cdir), "YEAR*");
  for (const engine::fs::Entry& e : entries) {
    std::string name = engine::Utf8ToCp1252(e.name).value_or(e.name);
    years.AppendBlank();
    years.Replace("cyear", engine::Value::Text(name.size() > 4 ? name.substr(4, 4) : ""));
    years.Replace("lchosen", engine::Value::Logical(false));
    years.Replace("lvalid", engine::Value::Logical(true));
  }
  if (years.RecCount() == 0) {
    lvaliddata = false;
    return false;
  }

  bool usable = true;
  std::string alias = p.session.Find("tbltable") == nullptr ? "tbltable" : "tbltablechk";
  engine::WorkArea& tables = p.session.Use(
      "tbltable", {.mode = engine::dbf::OpenMode::kShared, .alias = alias, .select = false});
  struct CloseAfter {
    engine::Session& s;
    std::string alias{};
    ~CloseAfter() { s.Close(alias); }
  } close_after{p.session, alias};

  std::string dir = WithSeparator(cdir);
  for (tables.GoTop(); !tables.Eof(); tables.Skip()) {
    std::string name = TextOf(tables, "tablename");
    if (IsBlank(name)) continue;
    if (!LogicalOf(tables, "islong")) {
      std::string path = dir + name + ".dbf";
      if (!engine::fs::FileExists(Where(p, path))) {
        p.screen.ShowWaitWindow(std::string(kMissing) + path);
        usable = false;
        break;
      }
      continue;
    }
    for (years.GoTop(); !years.Eof(); years.Skip()) {
      if (!LogicalOf(years, "lvalid")) continue;  // already found incomplete: not announced again
      std::string path = dir + "YEAR" + TextOf(years, "cyear") + kSep + name + ".dbf";
      if (!engine::fs::FileExists(Where(p, path))) {
        p.screen.ShowWaitWindow(std::string(kMissing) + path);
        years.Replace("lvalid", engine::Value::Logical(false));
      }
    }
  }

  if (usable) {
    bool some_year = false;
    for (years.GoTop(); !years.Eof() && !some_year; years.Skip())
      some_year = LogicalOf(years, "lvalid");
    usable = some_year;
  }
  if (usable) LOADPANEL(p);
  lvaliddata = usable;
  return usable;
}

void LOADPANEL(Program& p) {
  engine::WorkArea& years = p.session.Area("tblyear");
  years.SetFilter("lvalid");
  std::optional<int> latest;
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    if (auto y = YearOf(TextOf(years, "cyear")); y && (!latest || *y > *latest)) latest = y;
  }
  years.SetFilter("");

  engine::WorkArea& panels = p.session.Area("tblPanel");
  panels.SetFilter("");
  panels.Zap();
  auto add = [&](const std::string& label) {
    panels.AppendBlank();
    panels.Replace("cPanel", engine::Value::Text(label));
    panels.Replace("lchosen", engine::Value::Logical(false));
  };
  auto span = [](int first, int last) {
    return " (" + std::to_string(first) + "-" + std::to_string(last) + ")";
  };
  if (latest) {
    // Truncated toward zero, so a latest year of 1991 or 1992 still gives panel 1.
    const int count = (*latest - kFirstPanelYear) / 3 + 1;
    auto first_of = [](int j) { return kFirstPanelYear + 3 * (j - 1); };
    auto last_of = [&](int j) { return std::min(first_of(j) + 5, *latest); };
    for (int j = 1; j <= count; ++j) {
      add(std::to_string(j) + span(first_of(j), last_of(j)));
      if (j > 1) {
        add(std::to_string(j - 1) + "+" + std::to_string(j) + span(first_of(j), last_of(j - 1)));
      }
    }
  }
  p.session.Select("tblPanel");
  panels.GoTop();
}

void badyearwarning(Program& p) {
  engine::WorkArea& years = p.session.Area("tblyear");
  p.g.gcBadyears.clear();
  years.SetFilter("");
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    if (!LogicalOf(years, "lvalid")) p.g.gcBadyears += " " + TextOf(years, "cyear");
  }
  years.GoTop();
  if (!IsBlank(p.g.gcBadyears)) dispmess(p, "I00046", p.g.gcBadyears);
  p.session.Select("tblyear");
  years.SetFilter("lvalid");
  years.GoTop();
}

void setyearrange(Program& p) {
  engine::WorkArea& years = p.session.Area("tblyear");
  p.session.Select("tblyear");
  years.SetFilter("lvalid");
  std::string low, high;
  for (years.GoTop(); !years.Eof(); years.Skip()) {
    std::string y = TextOf(years, "cyear");
    if (low.empty() || y < low) low = y;
    if (high.empty() || y > high) high = y;
  }
  years.GoTop();
  p.g.gcYearrange = low.empty() ? std::string() : low + "-" + high;
}

bool StoreDataDir(Program& p, std::string_view dir) {
  engine::WorkArea& cf = p.session.Area("tblsyscf");
  int f = cf.RequireField("cdatadir");
  std::string text = RTrim(dir);
  if (text.size() > static_cast<size_t>(cf.columns()[static_cast<size_t>(f)].width)) return false;
  cf.GoTop();
  if (cf.Eof()) cf.AppendBlank();
  cf.Replace(f, engine::Value::Text(text));
  return true;
}

bool RefuseChosenDirectory(Program& p, std::string_view dir) {
  const std::string text = RTrim(dir);
  if (text.size() > kMaxDataDirLength) {
    dispmess(p, "E00017");
    return true;
  }
  if (!engine::command::QuotedName(text)) {
    dispmess(p, "E00016", text);
    return true;
  }
  return false;
}

void cmddatadir_Click(Program& p) {
  KeepCurrentArea keep(p.session);
  engine::WorkArea& years = p.session.Area("tblyear");
  std::optional<YearSnapshot> before;
  std::string offer = p.cdatadir;
  std::optional<std::string> accepted;
  for (;;) {
    auto chosen = p.screen.GetDirectory(offer, p.InLanguage("Where is your data located?",
                                                            "O\xF9 sont vos donn\xE9"
                                                            "es?"));
    if (!chosen) break;
    std::string dir = WithSeparator(*chosen);
    if (RefuseChosenDirectory(p, dir)) {
      offer = dir;
      continue;
    }
    if (!before) before = TakeYears(years);
    bool valid = false;
    CHECKDATADIR(p, valid, dir);
    if (valid) {
      accepted = dir;
      break;
    }
    dispmess(p, "W00020");
    if (p.g.gndispcode != kAnswerOk) break;
    offer = dir;
  }

  if (!accepted) {
    if (before) PutYears(years, *before);
    return;
  }
  p.cdatadir = RTrim(*accepted);
  StoreDataDir(p, p.cdatadir);
  badyearwarning(p);
  if (p.services.disableyear) p.services.disableyear();
  setyearrange(p);
  if (p.services.setlang2) p.services.setlang2();
  years.SetOrder("cyeard");
  years.GoTop();
  // The grids list the new years and panels in their display order.
  p.paths.RedrawForms();
}

}  // namespace velk::frame

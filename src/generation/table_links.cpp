/*
 * Reads tbltable into TableLink structs, answers questions about their keys, and switches the
 * jobsect row between its standard link and the main-job link. ReadTableLinks and RepairJobLink
 * each open the table through LinksTable and walk it by record number; the other public functions
 * work on the structs alone. So modifyrelationshiptable and restorerelationshiptable change just
 * the caller's copy, while RepairJobLink writes the standard values to the table itself.
 */
#include "generation/table_links.h"

#include <optional>

#include "frame/guards.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::generation {
namespace {

constexpr std::string_view kJobTable = "jobsect";
constexpr std::string_view kLinksAlias = "tbltablelinks";

constexpr std::array<std::string_view, 3> kChildKeys = {"chldkey1", "Chldkey2", "Chldkey3"};
constexpr std::array<std::string_view, 3> kParentKeys = {"parkey1", "Parkey2", "Parkey3"};

// A field the table lacks and a value that is not text both give empty text, so callers need not
// check the table's structure first.
std::string Text(engine::WorkArea& a, std::string_view field) {
  int i = a.FieldIndex(field);
  if (i < 0) return {};
  engine::Value v = a.Get(i);
  return v.is_text() ? frame::AllTrim(v.text()) : std::string();
}

// tbltable opened shared from the program's directory under an alias of its own, closed again
// when it goes out of scope; the current work area is kept.
class LinksTable {
 public:
  // keep_ is built before UseFile runs, and the destructor's body closes the area before keep_ is
  // destroyed, so the caller's work area is dealt with last.
  explicit LinksTable(frame::Program& p) : p_(p), keep_(p.session) {
    area_ =
        &p.session.UseFile(p.systemdir() / "tbltable.dbf", {.mode = engine::dbf::OpenMode::kShared,
                                                            .alias = std::string(kLinksAlias),
                                                            .select = false});
  }
  ~LinksTable() { p_.session.CloseArea(area_->number()); }
  engine::WorkArea& area() { return *area_; }

 private:
  frame::Program& p_;
  frame::KeepCurrentArea keep_;
  engine::WorkArea* area_ = nullptr;
};

}  // namespace

TableLinks ReadTableLinks(frame::Program& p) {
  LinksTable t(p);
  engine::WorkArea& a = t.area();
  TableLinks links;
  for (uint32_t n = 1; n <= a.RecCount(); ++n) {
    a.Go(n);
    if (a.Deleted()) continue;
    TableLink l;
    l.tablename = Text(a, "tablename");
    // Read a second time without trimming, because stored must keep the blanks that Text takes off
    // tablename.
    if (int i = a.FieldIndex("tablename"); i >= 0) {
      engine::Value v = a.Get(i);
      if (v.is_text()) l.stored = v.text();
    }
    if (int i = a.FieldIndex("islong"); i >= 0) {
      engine::Value v = a.Get(i);
      l.islong = v.is_logical() && v.logical();
    }
    l.parent = Text(a, "parent");
    for (size_t k = 0; k < 3; ++k) {
      l.chldkey[k] = Text(a, kChildKeys[k]);
      l.parkey[k] = Text(a, kParentKeys[k]);
    }
    l.uniqueid = Text(a, "uniqueid");
    if (int i = a.FieldIndex("e_num"); i >= 0) {
      engine::Value v = a.Get(i);
      if (v.is_number()) l.e_num = static_cast<int>(v.number().TruncToInt64());
    }
    links.push_back(std::move(l));
  }
  return links;
}

std::vector<std::string> ChildKeys(const TableLink& l) {
  std::vector<std::string> keys;
  for (const std::string& k : l.chldkey) {
    if (k.empty()) break;
    keys.push_back(k);
  }
  return keys;
}

// The child key ends the loop, not the parent key, so the result is as long as that of ChildKeys
// and pairs with it index by index. A blank parent key inside that range stays in as empty text.
std::vector<std::string> ParentKeys(const TableLink& l) {
  std::vector<std::string> keys;
  for (size_t k = 0; k < l.chldkey.size() && !l.chldkey[k].empty(); ++k) {
    keys.push_back(l.parkey[k]);
  }
  return keys;
}

// The pointer leads into links, so it must not be used after the vector grows or goes away. Case
// counts in the comparison, and the first of several rows with one name wins.
const TableLink* FindLink(const TableLinks& links, std::string_view tablename) {
  const std::string name = frame::RTrim(tablename);
  for (const TableLink& l : links) {
    if (l.tablename == name) return &l;
  }
  return nullptr;
}

void modifyrelationshiptable(TableLinks& links) {
  for (TableLink& l : links) {
    if (l.tablename != kJobTable) continue;
    // Index 1 is the second key pair. jobid still counts as a key of jobsect in KeyOfAnotherTable,
    // now through this child key instead of uniqueid.
    l.chldkey[1] = "jobid";
    l.uniqueid.clear();
    l.parent = "labrsumm";
    l.parkey[1] = "mnjob28";
  }
}

void restorerelationshiptable(TableLinks& links) {
  for (TableLink& l : links) {
    // A second child key of jobid is the mark of the main-job link. Without it the row is left
    // alone, so a repeated call, or one with no modifyrelationshiptable before it, changes
    // nothing.
    if (l.tablename != kJobTable || l.chldkey[1] != "jobid") continue;
    l.chldkey[1].clear();
    l.uniqueid = "jobid";
    l.parent = "loadcntl";
    l.parkey[1].clear();
  }
}

bool RepairJobLink(frame::Program& p) {
  LinksTable t(p);
  engine::WorkArea& a = t.area();
  if (a.FieldIndex("Chldkey2") < 0) return false;
  bool repaired = false;
  for (uint32_t n = 1; n <= a.RecCount(); ++n) {
    a.Go(n);
    if (a.Deleted() || Text(a, "tablename") != kJobTable || Text(a, "Chldkey2") != "jobid") {
      continue;
    }
    a.Replace("Chldkey2", engine::Value::Text(""));
    a.Replace("uniqueid", engine::Value::Text("jobid"));
    a.Replace("parent", engine::Value::Text("loadcntl"));
    a.Replace("Parkey2", engine::Value::Text(""));
    repaired = true;
  }
  return repaired;
}

bool KeyOfAnotherTable(const TableLinks& links, const std::vector<std::string>& tables,
                       std::string_view name, std::string_view own) {
  for (const std::string& other : tables) {
    const TableLink* t = FindLink(links, other);
    // A table with no link row counts as having no keys. own is left out whatever its case,
    // although FindLink matches case exactly.
    if (t == nullptr || frame::SameNoCase(t->tablename, own)) continue;
    if (frame::SameNoCase(t->uniqueid, name)) return true;
    // Looks at all three child keys, even one that follows a blank, where ChildKeys would have
    // stopped.
    for (const std::string& k : t->chldkey) {
      if (!k.empty() && frame::SameNoCase(k, name)) return true;
    }
  }
  return false;
}

}  // namespace velk::generation

#include "engine/command/result_table.h"

#include <algorithm>
#include <cctype>

#include "engine/dbf/copy.h"
#include "engine/error.h"

namespace velk::engine::command {
namespace {

bool HasMemo(const std::vector<dbf::FieldSpec>& specs) {
  return std::any_of(specs.begin(), specs.end(), [](const dbf::FieldSpec& f) {
    return f.type == dbf::type::kMemo || f.type == dbf::type::kGeneral ||
           f.type == dbf::type::kBlob;
  });
}

}  // namespace

std::string AliasOf(const fs::Path& path) {
  std::string a = path.stem().string();
  for (char& c : a) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
  }
  if (a.empty() || std::isdigit(static_cast<unsigned char>(a[0]))) a.insert(a.begin(), '_');
  return a;
}

ResultTable::ResultTable(Session& session, const fs::Path& path,
                         const std::vector<dbf::FieldSpec>& specs, container::Database* database)
    : path_(fs::Resolve(path)), database_(database), name_(path_.stem().string()) {
  session.CloseFile(path_);
  if (WorkArea* a = session.Find(AliasOf(path_))) session.CloseArea(a->number());
  if (database_ != nullptr) {
    table_ = database_->CreateTable(name_, path_, specs, {});
  } else {
    table_ = dbf::Table::Create(path_, specs);
  }
  path_ = table_->path();
  blank_ = table_->BlankRecord();
  raw_ = !HasMemo(specs);
}

ResultTable::~ResultTable() {
  if (committed_) return;
  fs::Path memo = table_ ? table_->memo_path() : fs::Path();
  table_.reset();
  if (database_ != nullptr) database_->Remove(name_, false);
  try {
    fs::Delete(path_);
    if (!memo.empty()) fs::Delete(memo);
    fs::Path cdx = path_;
    fs::Delete(cdx.replace_extension(".cdx"));
  } catch (const Error&) {
    // A file that cannot be removed stays; the error that brought us here is the one to report.
  }
}

void ResultTable::Write(std::string_view record) {
  table_->AppendRecord(record);
  ++rows_;
}

void ResultTable::WriteValues(std::span<const Value> values) {
  table_->Append(values);
  ++rows_;
}

fs::Path ResultTable::Commit() {
  table_->FlushAppends();
  table_.reset();
  committed_ = true;
  return path_;
}

}  // namespace velk::engine::command

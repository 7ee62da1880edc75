#include "engine/command/result_table.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// A name of its own in the target's directory, so the rename stays within one file system.
fs::Path TempBeside(const fs::Path& target) {
  static std::atomic<uint32_t> counter{0};
  const std::string stem = target.stem().string();
  return target.parent_path() /
         (stem + ".~" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".dbf");
}

}  // namespace

void ReplaceTableFiles(const fs::Path& temp, const fs::Path& temp_memo, const fs::Path& target) {
  fs::Path memo = target;
  memo.replace_extension(".fpt");
  memo = fs::Resolve(memo);
  fs::Path cdx = target;
  cdx.replace_extension(".cdx");
  cdx = fs::Resolve(cdx);
  // An old index file would give the new table the old table's tags.
  fs::Delete(cdx);
  if (!temp_memo.empty()) {
    // Two files cannot be swapped at once: the old table goes first, so no table file ever
    // stands beside the other table's memo file.
    if (fs::FileExists(memo)) fs::Delete(target);
    fs::Path new_memo = target;
    new_memo.replace_extension(temp_memo.extension());
    fs::Rename(temp_memo, new_memo);
    if (new_memo != memo) fs::Delete(memo);
  }
  fs::Rename(temp, target);
  if (temp_memo.empty()) fs::Delete(memo);
}

std::string AliasOf(const fs::Path& path) {
  std::string a = fs::StemText(path);
  for (char& c : a) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
  }
  if (a.empty() || std::isdigit(static_cast<unsigned char>(a[0]))) a.insert(a.begin(), '_');
  return a;
}

ResultTable::ResultTable(Session& session, const fs::Path& path,
                         const std::vector<dbf::FieldSpec>& specs, container::Database* database)
    : session_(session),
      path_(fs::Resolve(path)),
      temp_(TempBeside(path_)),
      database_(database),
      name_(fs::StemText(path_)) {
  if (database_ != nullptr) {
    container::Database::Prepared p = database_->Prepare(name_, path_, specs, {});
    table_ = dbf::Table::Create(temp_, p.specs, p.options);
    registration_ = std::move(p.registration);
  } else {
    table_ = dbf::Table::Create(temp_, specs);
  }
  blank_ = table_->BlankRecord();
  raw_ = !HasMemo(specs);
}

ResultTable::~ResultTable() {
  if (committed_) return;
  fs::Path memo = table_ ? table_->memo_path() : fs::Path();
  table_.reset();
  try {
    fs::Delete(temp_);
    if (!memo.empty()) fs::Delete(memo);
  } catch (const Error&) {
    // A file that cannot be removed stays; the error that brought us here is the one to report.
  }
}

void ResultTable::Write(std::string_view record) {
  table_->AppendRecord(record);
  ++rows_;
}

void ResultTable::WriteBlock(std::string_view records, uint32_t count) {
  table_->AppendRecordBlock(records);
  rows_ += count;
}

void ResultTable::WriteValues(std::span<const Value> values) {
  table_->Append(values);
  ++rows_;
}

fs::Path ResultTable::Commit() {
  table_->FlushAppends();
  const fs::Path memo = table_->memo_path();
  table_.reset();
  session_.CloseFile(path_);
  if (WorkArea* a = session_.Find(AliasOf(path_))) session_.CloseArea(a->number());
  if (fs::FileExists(path_)) {
    // The old table is replaced as a whole: another opener must not hold it, as for any write.
    // A file that is no table (or a damaged one) is simply replaced.
    try {
      dbf::Table::Open(path_, dbf::OpenMode::kExclusive);
    } catch (const Error& e) {
      if (e.code() == kFileInUse) throw;
    }
  }
  ReplaceTableFiles(temp_, memo, path_);
  committed_ = true;
  if (database_ != nullptr) database_->Add(registration_);
  return path_;
}

}  // namespace velk::engine::command

#include "engine/dbf/copy.h"

#include <cstdio>
#include <fstream>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/fs/text_file.h"

namespace velk::engine::dbf {
namespace {

bool IsNumericType(char t) {
  return t == type::kNumeric || t == type::kFloat || t == type::kInteger || t == type::kDouble ||
         t == type::kCurrency;
}
bool IsTextType(char t) {
  return t == type::kCharacter || t == type::kVarchar || t == type::kVarbinary ||
         t == type::kMemo || t == type::kGeneral || t == type::kBlob || t == type::kPicture;
}
bool IsMemo(char t) {
  return t == type::kMemo || t == type::kGeneral || t == type::kBlob || t == type::kPicture;
}

// Whether a value read from a field of type `from` can be written to a field of type `to`.
bool Compatible(char from, char to) {
  if (from == to) return true;
  if (IsNumericType(from) && IsNumericType(to)) return true;
  if (IsTextType(from) && IsTextType(to)) return true;
  return (from == type::kDate || from == type::kDateTime) &&
         (to == type::kDate || to == type::kDateTime);
}

FieldSpec SpecOf(const Field& f) {
  return {.name = f.name,
          .type = f.type,
          .width = f.width,
          .decimals = f.decimals,
          .nullable = f.nullable,
          .binary = f.binary};
}

// The text form of a field in a fixed-width line.
void AppendTextField(std::string& line, const Table& t, std::string_view rec, int i,
                     const Value& v) {
  const Field& f = t.fields()[i];
  auto right = [&](const std::string& s, size_t w) {
    if (s.size() >= w) {
      line.append(s, 0, w);
    } else {
      line.append(w - s.size(), ' ');
      line += s;
    }
  };
  switch (f.type) {
    case type::kCharacter:
    case type::kNumeric:
    case type::kFloat:
    case type::kLogical:
    case type::kDate:
      if (t.IsNull(rec, i)) {
        line.append(static_cast<size_t>(f.width), ' ');
      } else {
        line.append(t.FieldBytes(rec, i));
      }
      return;
    case type::kVarchar:
    case type::kVarbinary: {
      std::string s = v.is_null() ? std::string() : v.text();
      s.resize(static_cast<size_t>(f.width), ' ');
      line += s;
      return;
    }
    case type::kInteger:
      right(v.is_null() ? std::string() : v.number().Format(0), 11);
      return;
    case type::kDouble:
      right(v.is_null() ? std::string() : v.number().Format(f.decimals), 20);
      return;
    case type::kCurrency:
      right(v.is_null() ? std::string() : v.number().Format(4), 20);
      return;
    case type::kDateTime: {
      std::string s(14, ' ');
      if (!v.is_null() && !v.datetime().blank()) {
        auto dt = v.datetime();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", dt.ms / 3600000, dt.ms / 60000 % 60,
                      dt.ms / 1000 % 60);
        s = DateToText(Date{dt.jd}) + buf;
      }
      line += s;
      return;
    }
    default:
      return;  // memo fields are not part of fixed-width text
  }
}

Value ValueFromText(const Field& f, std::string_view text) {
  switch (f.type) {
    case type::kNumeric:
    case type::kFloat:
    case type::kInteger:
    case type::kDouble:
    case type::kCurrency: {
      auto n = Number::Parse(text);
      return Value::Num(n ? *n : Number());
    }
    case type::kLogical: {
      size_t p = text.find_first_not_of(' ');
      char c = p == std::string_view::npos ? 'F' : text[p];
      return Value::Logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case type::kDate: {
      Date d;
      if (!DateFromText(text, d)) d = Date{};
      return Value::Day(d);
    }
    case type::kDateTime: {
      Date d;
      if (text.size() < 8 || !DateFromText(text.substr(0, 8), d)) return Value::Stamp(DateTime{});
      int ms = 0;
      if (text.size() >= 14) {
        auto two = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
        ms = ((two(8) * 60 + two(10)) * 60 + two(12)) * 1000;
      }
      return Value::Stamp(DateTime{d.jd, ms});
    }
    default:
      return Value::Text(text);
  }
}

int TextWidth(const Field& f) {
  switch (f.type) {
    case type::kInteger:
      return 11;
    case type::kDouble:
    case type::kCurrency:
      return 20;
    case type::kDateTime:
      return 14;
    default:
      return IsMemo(f.type) ? 0 : f.width;
  }
}

}  // namespace

Value BlankValue(const Field& f) {
  switch (f.type) {
    case type::kNumeric:
    case type::kFloat:
    case type::kInteger:
    case type::kDouble:
    case type::kCurrency:
      return Value::Num(Number());
    case type::kLogical:
      return Value::Logical(false);
    case type::kDate:
      return Value::Day(Date{});
    case type::kDateTime:
      return Value::Stamp(DateTime{});
    default:
      return Value::Text("");
  }
}

std::vector<FieldSpec> StructureOf(const Table& t) {
  std::vector<FieldSpec> out;
  for (const Field& f : t.fields()) out.push_back(SpecOf(f));
  return out;
}

uint32_t CopyTo(Table& source, const fs::Path& target, const std::vector<std::string>& fields,
                const RecordFilter& keep) {
  std::vector<int> pick;
  if (fields.empty()) {
    for (size_t i = 0; i < source.fields().size(); ++i) pick.push_back(static_cast<int>(i));
  } else {
    for (const std::string& n : fields) {
      int i = source.FieldIndex(n);
      if (i < 0) {
        throw Error(kFieldNotFound, "Field " + n + " is not found in " + source.path().string());
      }
      pick.push_back(i);
    }
  }
  std::vector<FieldSpec> specs;
  for (int i : pick) specs.push_back(SpecOf(source.fields()[i]));
  if (fs::Resolve(target) == source.path()) {
    throw Error(kFileInUse, "File is in use: " + source.path().string());
  }
  auto out = Table::Create(target, specs);
  std::vector<Value> row(pick.size());
  uint32_t copied = 0;
  for (uint32_t r = 1; r <= source.RecordCount(); ++r) {
    if (Table::IsDeleted(source.Record(r))) continue;
    if (keep && !keep(r)) continue;
    std::string_view rec = source.Record(r);
    for (size_t k = 0; k < pick.size(); ++k) source.Get(rec, pick[k], row[k]);
    out->Append(row);
    ++copied;
  }
  return copied;
}

void CopyStructure(const Table& source, const fs::Path& target) {
  if (fs::Resolve(target) == source.path()) {
    throw Error(kFileInUse, "File is in use: " + source.path().string());
  }
  Table::Create(target, StructureOf(source)).reset();
}

uint32_t AppendFrom(Table& target, Table& source, const std::vector<Value>& blank) {
  const auto& tf = target.fields();
  std::vector<int> from(tf.size(), -1);
  for (size_t i = 0; i < tf.size(); ++i) {
    int s = source.FieldIndex(tf[i].name);
    if (s >= 0 && Compatible(source.fields()[s].type, tf[i].type)) from[i] = s;
  }
  std::vector<Value> row(tf.size());
  uint32_t n = 0;
  for (uint32_t r = 1; r <= source.RecordCount(); ++r) {
    std::string_view rec = source.Record(r);
    if (Table::IsDeleted(rec)) continue;
    for (size_t i = 0; i < tf.size(); ++i) {
      if (from[i] >= 0) {
        source.Get(rec, from[i], row[i]);
      } else {
        row[i] = i < blank.size() ? blank[i] : Value();
      }
      if (row[i].is_null() && !tf[i].nullable) row[i] = BlankValue(tf[i]);
    }
    target.Append(row);
    ++n;
  }
  return n;
}

uint32_t CopyToText(Table& source, const fs::Path& target, const RecordFilter& keep) {
  fs::TextFileWriter out(target);
  std::string line;
  Value v;
  uint32_t n = 0;
  for (uint32_t r = 1; r <= source.RecordCount(); ++r) {
    if (Table::IsDeleted(source.Record(r))) continue;
    if (keep && !keep(r)) continue;
    std::string_view rec = source.Record(r);
    line.clear();
    for (size_t i = 0; i < source.fields().size(); ++i) {
      char t = source.fields()[i].type;
      bool raw = t == type::kCharacter || t == type::kNumeric || t == type::kFloat ||
                 t == type::kLogical || t == type::kDate;
      if (!raw && !IsMemo(t)) source.Get(rec, static_cast<int>(i), v);
      AppendTextField(line, source, rec, static_cast<int>(i), v);
    }
    line += "\r\n";
    out.Write(line);
    ++n;
  }
  out.Commit();
  return n;
}

uint32_t AppendFromText(Table& target, const fs::Path& text_file, bool keep_blank_lines) {
  fs::Path in_path = fs::Resolve(text_file);
  std::ifstream in(in_path, std::ios::binary);
  if (!in) throw Error(kFileNotFound, "File does not exist: " + text_file.string());
  std::string line;
  uint32_t n = 0;
  std::vector<Value> row(target.fields().size());
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() && !keep_blank_lines) continue;
    size_t at = 0;
    for (size_t i = 0; i < target.fields().size(); ++i) {
      const Field& f = target.fields()[i];
      size_t w = static_cast<size_t>(TextWidth(f));
      std::string piece = at < line.size() ? line.substr(at, w) : std::string();
      at += w;
      if (IsMemo(f.type)) {
        row[i] = Value::Text("");
        continue;
      }
      if (f.type == type::kCharacter) piece.resize(static_cast<size_t>(f.width), ' ');
      row[i] = ValueFromText(f, piece);
    }
    target.Append(row);
    ++n;
  }
  return n;
}

void AddFields(std::unique_ptr<Table>& table, const std::vector<FieldSpec>& fields,
               const std::vector<Value>& initial) {
  if (table->mode() != OpenMode::kExclusive) {
    throw Error(kExclusiveRequired,
                "Adding fields needs the table opened exclusively: " + table->path().string());
  }
  table->FlushAppends();
  std::vector<FieldSpec> specs = StructureOf(*table);
  size_t old_count = specs.size();
  specs.insert(specs.end(), fields.begin(), fields.end());
  fs::Path path = table->path();
  fs::Path tmp = path.parent_path() / (path.stem().string() + "_addfld.tmp");
  fs::Path tmp_memo = tmp;
  tmp_memo.replace_extension(".fpt");
  CreateOptions opt;
  opt.backlink = table->backlink();
  bool needs_family30 = !table->backlink().empty() || table->version() == 0x30 ||
                        table->version() == 0x31 || table->version() == 0x32;
  if (needs_family30) opt.version = 0x30;
  std::unique_ptr<Table> out;
  try {
    out = Table::Create(tmp, specs, opt);
    std::vector<Value> row(specs.size());
    for (uint32_t r = 1; r <= table->RecordCount(); ++r) {
      std::string_view rec = table->Record(r);
      bool deleted = Table::IsDeleted(rec);
      for (size_t i = 0; i < old_count; ++i) table->Get(rec, static_cast<int>(i), row[i]);
      for (size_t i = old_count; i < specs.size(); ++i) {
        size_t k = i - old_count;
        row[i] = k < initial.size() ? initial[k] : Value();
      }
      for (size_t i = old_count; i < specs.size(); ++i) {
        if (row[i].is_null() && !specs[i].nullable) row[i] = BlankValue(out->fields()[i]);
      }
      uint32_t nr = out->Append(row);
      if (deleted) out->SetDeleted(nr, true);
    }
    fs::Path memo = path;
    memo.replace_extension(".fpt");
    if (fs::FileExists(tmp_memo)) {
      fs::ReplaceFile(tmp_memo, fs::Resolve(memo));
    }
    fs::ReplaceFile(tmp, path);
  } catch (...) {
    out.reset();
    fs::RemoveQuietly(tmp);
    fs::RemoveQuietly(tmp_memo);
    throw;
  }
  out.reset();
  table.reset();
  table = Table::Open(path, OpenMode::kExclusive);
}

}  // namespace velk::engine::dbf

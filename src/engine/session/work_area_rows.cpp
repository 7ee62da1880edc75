// Operations of a work area over the records in scope (the visible ones, in the controlling order)
// and over whole tables: replace, count and aggregates, copies, appends, new fields.

#include "engine/dbf/copy.h"
#include "engine/dbf/own_form.h"
#include "engine/error.h"
#include "engine/index/tag.h"
#include "engine/session/session.h"
#include "engine/session/work_area.h"
#include "engine/session/work_area_detail.h"

namespace velk::engine {
namespace {

// Comparison for MIN and MAX over values of one kind.
int CompareValues(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) return Compare(a.number(), b.number());
  if (a.is_text() && b.is_text()) {
    // Byte order after padding the shorter text with blanks.
    const std::string& x = a.text();
    const std::string& y = b.text();
    size_t n = std::max(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
      unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : ' ';
      unsigned char cy = i < y.size() ? static_cast<unsigned char>(y[i]) : ' ';
      if (cx != cy) return cx < cy ? -1 : 1;
    }
    return 0;
  }
  if (a.is_date() && b.is_date()) return a.date() < b.date() ? -1 : (b.date() < a.date() ? 1 : 0);
  if (a.is_datetime() && b.is_datetime()) {
    return a.datetime() < b.datetime() ? -1 : (b.datetime() < a.datetime() ? 1 : 0);
  }
  if (a.is_logical() && b.is_logical()) return static_cast<int>(a.logical()) - b.logical();
  throw Error(kDataTypeMismatch, "Data type mismatch: " + a.Debug() + " and " + b.Debug());
}

}  // namespace

uint32_t WorkArea::ForEachInScope(std::string_view for_cond, const std::function<void()>& fn) {
  std::optional<expr::Expression> cond;
  if (for_cond.find_first_not_of(' ') != std::string_view::npos) {
    cond.emplace(session_.Compile(for_cond, this));
  }
  uint32_t n = 0;
  uint32_t r = Scan(1, true);
  while (r != 0) {
    Place(r);
    Moved();
    if (!cond || cond->Test()) {
      fn();
      ++n;
      if (n % 4096 == 0) session_.CheckInterrupt();
    }
    // The next record is found from this one, so a write that moves it in the order is followed.
    r = Scan(1, false);
  }
  Place(0);
  Moved();
  return n;
}

uint32_t WorkArea::ReplaceAll(const std::vector<std::pair<std::string, std::string>>& assignments,
                              std::string_view for_cond) {
  std::vector<int> fields;
  std::vector<expr::Expression> values;
  for (const auto& [name, text] : assignments) {
    fields.push_back(RequireField(name));
    values.push_back(session_.Compile(text, this));
  }
  // With an order set, a write can move the record within it: walk in record order instead, which
  // visits every record in scope once whatever the writes do to the keys.
  TagState* saved = order_;
  order_ = nullptr;
  uint32_t n = 0;
  try {
    n = ForEachInScope(for_cond, [&] {
      // In written order: a later expression sees what an earlier assignment wrote, as the
      // command interpreter's REPLACE does.
      EditRecord([&] {
        for (size_t i = 0; i < fields.size(); ++i) Replace(fields[i], values[i].Evaluate());
      });
    });
  } catch (...) {
    order_ = saved;
    throw;
  }
  order_ = saved;
  return n;
}

uint32_t WorkArea::FillNulls(std::span<const std::pair<int, Value>> codes) {
  // Each code is encoded once, into the bytes its field takes, and a record with nulls takes those
  // bytes as they stand. The records are then walked by number: only without an order, a filter
  // and relations is that the walk GoTop and Skip make. A null code, a memo, a field of varying
  // length and a code that does not encode (which raises at the first null it meets) take the
  // walk through the values.
  const std::vector<dbf::Field>& fields = table_->fields();
  std::string coded;
  bool as_bytes = order_ == nullptr && !filter_ && relations_.empty();
  if (as_bytes) {
    coded = table_->BlankRecord();
    for (const auto& [field, code] : codes) {
      if (field < 0 || static_cast<size_t>(field) >= fields.size() || code.is_null()) {
        as_bytes = false;
        break;
      }
      const dbf::Field& f = fields[static_cast<size_t>(field)];
      if (f.type == dbf::type::kMemo || f.type == dbf::type::kGeneral ||
          f.type == dbf::type::kBlob || f.type == dbf::type::kPicture || f.varlen_bit >= 0) {
        as_bytes = false;
        break;
      }
      try {
        table_->EncodeField(field, code, coded.data());
      } catch (const Error&) {
        as_bytes = false;
        break;
      }
    }
  }
  uint32_t changed = 0;
  if (!as_bytes) {
    std::vector<std::pair<int, Value>> nulls;
    for (GoTop(); !Eof(); Skip()) {
      nulls.clear();
      for (const auto& [field, code] : codes) {
        if (ReadsNull(field)) nulls.emplace_back(field, code);
      }
      if (nulls.empty()) continue;
      Replace(nulls);
      ++changed;
    }
    return changed;
  }
  if (FillNullsOnThreads(codes, coded, changed)) return changed;
  std::vector<session_detail::NullTest> tests;
  for (const auto& [field, code] : codes) {
    tests.push_back(session_detail::NullTestOf(fields[static_cast<size_t>(field)]));
  }
  auto reads_null = [&](std::string_view rec, size_t i) {
    const int field = codes[i].first;
    const int told = session_detail::NullFromBytes(*table_, rec, field, tests[i]);
    return told < 0 ? table_->ReadsNull(rec, field) : told == 1;
  };
  std::vector<size_t> nulls;
  bool visible = false;
  const uint32_t count = table_->RecordCount();
  for (uint32_t r = 1; r <= count; ++r) {
    const std::string_view rec = table_->Record(r);
    if (hide_deleted_ && dbf::Table::IsDeleted(rec)) continue;
    visible = true;
    nulls.clear();
    for (size_t i = 0; i < codes.size(); ++i) {
      if (reads_null(rec, i)) nulls.push_back(i);
    }
    if (nulls.empty()) continue;
    // As EditRecord writes a record: the tags see its keys before and after.
    Place(r);
    BeforeWrite();
    table_->BeginEdit(r);
    for (size_t i : nulls) {
      const int field = codes[i].first;
      table_->PutBytesInEdit(field, coded.data() + fields[static_cast<size_t>(field)].offset);
    }
    AfterWrite(false);
    table_->CommitEdit();
    ++changed;
  }
  Place(0);
  bof_ = !visible;
  return changed;
}

uint32_t WorkArea::Count(std::string_view for_cond) {
  return ForEachInScope(for_cond, [] {});
}

Value WorkArea::Sum(std::string_view expr_text, std::string_view for_cond) {
  auto e = session_.Compile(expr_text, this);
  std::optional<Number> total;
  ForEachInScope(for_cond, [&] {
    const Value& v = e.Evaluate();
    if (v.is_null()) return;
    if (!v.is_number()) throw Error(kDataTypeMismatch, "SUM needs a number: " + v.Debug());
    total = total ? *total + v.number() : v.number();
  });
  return total ? Value::Num(*total) : Value::Null();
}

Value WorkArea::Min(std::string_view expr_text, std::string_view for_cond) {
  auto e = session_.Compile(expr_text, this);
  Value best;
  ForEachInScope(for_cond, [&] {
    const Value& v = e.Evaluate();
    if (v.is_null()) return;
    if (best.is_null() || CompareValues(v, best) < 0) best = v;
  });
  return best;
}

Value WorkArea::Max(std::string_view expr_text, std::string_view for_cond) {
  auto e = session_.Compile(expr_text, this);
  Value best;
  ForEachInScope(for_cond, [&] {
    const Value& v = e.Evaluate();
    if (v.is_null()) return;
    if (best.is_null() || CompareValues(v, best) > 0) best = v;
  });
  return best;
}

uint32_t WorkArea::LookupKey(const Value& key, std::string_view tag) {
  uint32_t saved = recno_;
  bool eof = eof_, bof = bof_, found = found_;
  TagState* saved_order = order_;
  uint32_t r = 0;
  try {
    if (!tag.empty()) SetOrder(tag);
    // The relations are not run: the lookup must leave every other work area as it was.
    auto relations = std::move(relations_);
    relations_.clear();
    try {
      if (Seek(key)) r = recno_;
    } catch (...) {
      relations_ = std::move(relations);
      throw;
    }
    relations_ = std::move(relations);
  } catch (...) {
    order_ = saved_order;
    recno_ = saved;
    eof_ = eof;
    bof_ = bof;
    found_ = found;
    throw;
  }
  order_ = saved_order;
  recno_ = saved;
  eof_ = eof;
  bof_ = bof;
  found_ = found;
  return r;
}

uint32_t WorkArea::Lookup(std::string_view condition) {
  auto cond = session_.Compile(condition, this);
  uint32_t saved = recno_;
  bool eof = eof_, bof = bof_;
  uint32_t found = 0;
  for (uint32_t r = Scan(1, true); r != 0; r = Scan(1, false)) {
    Place(r);
    if (cond.Test()) {
      found = r;
      break;
    }
  }
  recno_ = saved;
  eof_ = eof;
  bof_ = bof;
  return found;
}

uint32_t WorkArea::CopyInScope(
    std::string_view for_cond,
    const std::function<uint32_t(const std::function<bool(uint32_t)>&)>& copy) {
  std::optional<expr::Expression> cond;
  if (for_cond.find_first_not_of(' ') != std::string_view::npos) {
    cond.emplace(session_.Compile(for_cond, this));
  }
  uint32_t saved = recno_;
  bool eof = eof_, bof = bof_;
  auto restore = [&] {
    recno_ = saved;
    eof_ = eof;
    bof_ = bof;
  };
  auto keep = [&](uint32_t r) {
    if (!Visible(r)) return false;
    if (!cond) return true;
    Place(r);
    return cond->Test();
  };
  try {
    uint32_t n = copy(keep);
    restore();
    return n;
  } catch (...) {
    restore();
    throw;
  }
}

uint32_t WorkArea::CopyTo(const fs::Path& target, const std::vector<std::string>& fields,
                          std::string_view for_cond) {
  // Names given as long names are found by the columns; the copy takes the header's names, which
  // are the long names cut to the 10 characters a free table holds.
  std::vector<std::string> physical;
  for (const std::string& f : fields) physical.push_back(table_->fields()[RequireField(f)].name);
  fs::Path out = session_.ResolveFile(target);
  return CopyInScope(for_cond, [&](const dbf::RecordFilter& keep) {
    return dbf::CopyTo(*table_, out, physical, keep);
  });
}

uint32_t WorkArea::CopyToText(const fs::Path& target, std::string_view for_cond) {
  fs::Path out = session_.ResolveFile(target, "");
  return CopyInScope(
      for_cond, [&](const dbf::RecordFilter& keep) { return dbf::CopyToText(*table_, out, keep); });
}

uint32_t WorkArea::AppendFrom(const fs::Path& source) {
  fs::Path p = session_.ResolveFile(source);
  auto src = dbf::Table::Open(p, dbf::OpenMode::kShared);
  std::vector<Value> blank;
  for (size_t i = 0; i < columns_.size(); ++i) {
    blank.push_back(columns_[i].default_expr.empty() ? dbf::BlankValue(table_->fields()[i])
                                                     : DefaultOf(i));
  }
  uint32_t n = dbf::AppendFrom(*table_, *src, blank);
  RebuildAllTags();
  GoTop();
  return n;
}

uint32_t WorkArea::AppendFromText(const fs::Path& source) {
  uint32_t n = dbf::AppendFromText(*table_, session_.ResolveFile(source, ""));
  RebuildAllTags();
  GoTop();
  return n;
}

void WorkArea::AddFields(const std::vector<dbf::FieldSpec>& fields,
                         const std::vector<Value>& initial) {
  uint32_t saved = recno_;
  FlushIndexes();
  dbf::AddFields(table_, fields, initial);
  LoadColumns();
  RebuildAllTags();
  if (saved >= 1 && saved <= table_->RecordCount()) {
    Go(saved);
  } else {
    GoTop();
  }
}

}  // namespace velk::engine

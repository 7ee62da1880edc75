// CREATE TABLE, REPLACE and APPEND FROM: the commands that change one table, the current work
// area's or a new one.

#include "engine/command/table_commands.h"

#include <algorithm>

#include "engine/command/replace_plan.h"
#include "engine/dbf/copy.h"
#include "engine/dbf/own_form.h"
#include "engine/error.h"
#include "engine/expr/parser.h"
#include "engine/tasks.h"

namespace velk::engine::command {
namespace {

constexpr uint32_t kPollEvery = 4096;

Compiled CompileAt(Session& session, Scanner& s, WorkArea* area) {
  s.SkipBlanks();
  const size_t start = s.pos();
  if (start >= s.text().size()) {
    s.Fail(kSyntaxError, "Syntax error: an expression expected", start);
  }
  size_t end = start;
  expr::ParsePrefix(s.text(), end);
  s.set_pos(end);
  try {
    return {session.Compile(s.text().substr(start, end - start), area), static_cast<int>(start)};
  } catch (const Error& e) {
    const int at =
        e.position() >= 0 ? static_cast<int>(start) + e.position() : static_cast<int>(start);
    throw Error(e.code(), e.what() + AtPosition(s.text(), static_cast<size_t>(at)), at);
  }
}

WorkArea& CurrentArea(Session& session, const Scanner& s) {
  WorkArea* a = session.current();
  if (a == nullptr) {
    s.Fail(kAliasNotFound, "No table is open in the current work area", 0);
  }
  return *a;
}

int ParseInt(Scanner& s, std::string_view what) {
  s.SkipBlanks();
  size_t p = s.pos();
  const std::string_view t = s.text();
  int v = 0;
  size_t q = p;
  while (q < t.size() && t[q] >= '0' && t[q] <= '9' && q - p < 6) v = v * 10 + (t[q++] - '0');
  if (q == p) s.Fail(kSyntaxError, "Syntax error: " + std::string(what) + " expected", p);
  s.set_pos(q);
  return v;
}

// The text of a literal that reads back as `v` in a column default.
std::string LiteralOf(const Value& v, const dbf::FieldSpec& f, const Scanner& s, int pos) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return ".NULL.";
    case Value::Kind::Text: {
      for (const char* q : {"'", "\"", "[]"}) {
        const char open = q[0], close = q[1] != '\0' ? q[1] : q[0];
        if (v.text().find(close) == std::string::npos) {
          return std::string(1, open) + v.text() + std::string(1, close);
        }
      }
      s.Fail(kInvalidArgument, "The default of column " + f.name + " holds every quote", pos);
    }
    case Value::Kind::Number: {
      std::string t = v.number().Format(f.type == 'I' ? 0 : f.decimals);
      if (f.type == 'N' && static_cast<int>(t.size()) > f.width) {
        s.Fail(kNumericOverflow, "Numeric overflow: the default " + t + " of column " + f.name,
               pos);
      }
      return t;
    }
    case Value::Kind::Logical:
      return v.logical() ? ".T." : ".F.";
    case Value::Kind::Date: {
      if (v.date().blank()) return "{}";
      std::string d = DateToText(v.date());
      return "{^" + d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "}";
    }
    case Value::Kind::DateTime:
      break;
  }
  s.Fail(kDataTypeMismatch, "Data type mismatch: the default of column " + f.name, pos);
}

bool Fits(const Value& v, char type) {
  switch (v.kind()) {
    case Value::Kind::Null:
      return true;
    case Value::Kind::Text:
      return type == 'C' || type == 'M';
    case Value::Kind::Number:
      return type == 'N' || type == 'I';
    case Value::Kind::Logical:
      return type == 'L';
    case Value::Kind::Date:
      return type == 'D';
    case Value::Kind::DateTime:
      return false;
  }
  return false;
}

}  // namespace

Result CreateTable(Session& session, Scanner& s) {
  s.Expect("CREATE");
  s.Expect("TABLE");
  const Name name = s.ReadPath("a table name", true);
  const bool free = s.Accept("FREE");
  container::Database* db = free ? nullptr : session.database();
  s.ExpectChar('(', "'('");
  std::vector<dbf::FieldSpec> fields;
  std::vector<std::string> defaults;
  std::vector<int> positions;
  do {
    const Name col = s.ReadName("a column name");
    dbf::FieldSpec f;
    f.name = col.text;
    if (db == nullptr && f.name.size() > 10) f.name.resize(10);
    for (size_t j = 0; j < fields.size(); ++j) {
      if (fs::EqualsNoCase(fields[j].name, f.name)) {
        s.Fail(kInvalidFieldName, "Field name '" + f.name + "' is a duplicate", col.pos);
      }
    }
    s.SkipBlanks();
    const size_t type_pos = s.pos();
    const std::string_view type = s.PeekWord();
    if (type.size() != 1) s.Fail(kSyntaxError, "Syntax error: a column type expected", type_pos);
    s.set_pos(type_pos + 1);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    switch (f.type) {
      case 'C':
        s.ExpectChar('(', "'('");
        f.width = ParseInt(s, "a width");
        s.ExpectChar(')', "')'");
        break;
      case 'N':
        s.ExpectChar('(', "'('");
        f.width = ParseInt(s, "a width");
        if (s.AcceptChar(',')) f.decimals = ParseInt(s, "decimals");
        s.ExpectChar(')', "')'");
        break;
      case 'L':
      case 'D':
      case 'M':
      case 'I':
        break;
      default:
        s.Fail(kSyntaxError, "Syntax error: unknown column type", type_pos);
    }
    if (s.Accept("NULL")) {
      f.nullable = true;
    } else if (s.Accept("NOT")) {
      s.Expect("NULL");
    }
    std::string def;
    if (s.Accept("DEFAULT")) {
      Compiled c = CompileAt(session, s, nullptr);
      const Value& v = c.expr.Evaluate();
      if (!Fits(v, f.type)) {
        s.Fail(kDataTypeMismatch, "Data type mismatch: the default of column " + f.name, c.pos);
      }
      if (v.is_null() && !f.nullable) {
        s.Fail(kFieldNullNotAllowed, "Field " + f.name + " does not accept null values", c.pos);
      }
      def = LiteralOf(v, f, s, c.pos);
    }
    fields.push_back(f);
    defaults.push_back(def);
    positions.push_back(col.pos);
  } while (s.AcceptChar(','));
  s.ExpectChar(')', "')'");
  if (!s.AtEnd()) s.Unexpected();
  const bool any_default = std::any_of(defaults.begin(), defaults.end(),
                                       [](const std::string& d) { return !d.empty(); });
  if (db == nullptr && any_default) {
    s.Fail(kInvalidArgument, "Column defaults need a table registered in a database", name.pos);
  }
  try {
    WorkArea& a = session.CreateTable(name.text, fields, defaults, db);
    return {0, a.alias()};
  } catch (const Error& e) {
    if (e.position() >= 0) throw;
    s.Fail(e.code(), e.what(), static_cast<size_t>(name.pos));
  }
}

namespace {

bool SameShape(const dbf::Field& a, const dbf::Field& b) {
  return a.type == b.type && a.width == b.width && a.decimals == b.decimals;
}

// The field the byte copy reads, when `a` can take one.
void PlanByteCopy(Session& session, WorkArea& target, ReplacePlan::Assignment& a) {
  const std::optional<expr::FieldHandle> h = a.value.expr.field();
  if (!h) return;
  int field = -1;
  WorkArea* from = session.FieldArea(*h, field);
  if (from == nullptr || from == &target) return;
  const std::vector<dbf::Field>& fields = from->table().fields();
  if (field < 0 || static_cast<size_t>(field) >= fields.size()) return;
  const dbf::Field& f = fields[static_cast<size_t>(field)];
  const dbf::Field& t = target.table().fields()[static_cast<size_t>(a.field)];
  if (!dbf::HasOwnForm(f.type) || !SameShape(f, t)) return;
  a.from = from;
  a.from_number = from->number();
  a.from_serial = from->serial();
  a.from_field = field;
  a.shape = f;
}

// Whether the work areas the plan was bound to are still the ones open under their numbers (a
// pointer alone would not tell: a work area opened later may live where a closed one did).
void CheckAreas(const ReplacePlan& plan) {
  Session& session = *plan.session;
  auto same = [&](int number, uint64_t serial) {
    const WorkArea* a = session.AreaNumber(number);
    return a != nullptr && a->serial() == serial;
  };
  if (!same(plan.area_number, plan.area_serial)) {
    throw Error(kAliasNotFound, "The work area of the prepared REPLACE is closed");
  }
  const ReplacePlan::Assignment* checked = nullptr;  // the last byte copy whose area was checked
  for (const ReplacePlan::Assignment& a : plan.assignments) {
    if (a.from == nullptr) continue;
    const bool again = checked != nullptr && checked->from_number == a.from_number &&
                       checked->from_serial == a.from_serial;
    checked = &a;
    if (!again && !same(a.from_number, a.from_serial)) {
      throw Error(kAliasNotFound, "A work area the prepared REPLACE reads is closed");
    }
    const std::vector<dbf::Field>& fields = a.from->table().fields();
    if (static_cast<size_t>(a.from_field) >= fields.size() ||
        !SameShape(fields[static_cast<size_t>(a.from_field)], a.shape)) {
      throw Error(kAliasNotFound, "A work area the prepared REPLACE reads holds another table");
    }
  }
}

// The record of `area` an expression reads, when it reads one.
std::string_view CurrentRecord(WorkArea& area) {
  if (area.Eof() || area.Recno() == 0 || area.Recno() > area.table().RecordCount()) return {};
  return area.table().Record(area.Recno());
}

std::unique_ptr<ReplacePlan> ParseReplace(Session& session, Scanner& s, const Options& options) {
  s.Expect("REPLACE");
  WorkArea& area = CurrentArea(session, s);
  auto plan = std::make_unique<ReplacePlan>();
  plan->session = &session;
  plan->area = &area;
  plan->area_number = area.number();
  plan->area_serial = area.serial();
  plan->threads = TaskThreads(options.threads);
  plan->morsel_rows = options.morsel_rows;
  using Scope = ReplacePlan::Scope;
  if (s.Accept("ALL")) plan->scope = Scope::kAll;
  do {
    const Name n = s.ReadName("a field name");
    const int field = area.FieldIndex(n.text);
    if (field < 0) {
      s.Fail(kVariableNotFound, "Variable '" + n.text + "' is not found", n.pos);
    }
    s.Expect("WITH");
    ReplacePlan::Assignment a{.field = field, .value = CompileAt(session, s, &area)};
    if (options.fast_paths) PlanByteCopy(session, area, a);
    plan->assignments.push_back(std::move(a));
  } while (s.AcceptChar(','));
  if (s.Accept("ALL")) {
    plan->scope = Scope::kAll;
  } else if (s.Accept("FOR")) {
    plan->scope = Scope::kFor;
    plan->cond = CompileAt(session, s, &area);
  }
  if (!s.AtEnd()) s.Unexpected();
  return plan;
}

Result RunReplace(ReplacePlan& plan) {
  CheckAreas(plan);
  Session& session = *plan.session;
  WorkArea& area = *plan.area;
  using Scope = ReplacePlan::Scope;
  // The fields the byte copies read, as the tables hold them now (adding fields rebuilds a table;
  // nothing in between changes them).
  std::vector<const dbf::Field*>& copied = plan.copied;
  copied.assign(plan.assignments.size(), nullptr);
  for (size_t i = 0; i < plan.assignments.size(); ++i) {
    const ReplacePlan::Assignment& a = plan.assignments[i];
    if (a.from != nullptr) {
      copied[i] = &a.from->table().fields()[static_cast<size_t>(a.from_field)];
    }
  }
  // The fields of a record are changed in memory, in written order (a later expression sees what
  // an earlier one assigned), and the record is written once. A failing expression leaves the
  // assignments before it, written.
  auto apply = [&]() {
    area.EditRecord([&] {
      // The record a byte copy reads stays good until an expression is evaluated: that may read
      // any table (and refill its read window).
      const WorkArea* read_from = nullptr;
      std::string_view rec;
      for (size_t i = 0; i < plan.assignments.size(); ++i) {
        ReplacePlan::Assignment& a = plan.assignments[i];
        if (a.from != nullptr) {
          if (read_from != a.from) {
            rec = CurrentRecord(*a.from);
            read_from = a.from;
          }
          if (!rec.empty()) {
            const dbf::Field& f = *copied[i];
            const char* bytes = rec.data() + f.offset;
            if (!(f.nullable && a.from->table().IsNull(rec, a.from_field)) &&
                dbf::IsOwnForm(f, bytes)) {
              area.ReplaceBytes(a.field, bytes);
              continue;
            }
          }
        }
        area.Replace(a.field, a.value.expr.Evaluate());
        read_from = nullptr;
      }
    });
  };
  if (plan.scope == Scope::kCurrent) {
    if (area.Eof()) return Result{0, area.alias()};
    apply();
    return Result{1, area.alias()};
  }
  const bool was_eof = area.Eof();
  const uint32_t was = area.Recno();
  uint32_t changed = 0;
  // Every record of a table held exclusively is written a block at a time.
  dbf::DeferWrites defer(area.table());
  if (const std::optional<uint32_t> done = ReplaceAllOnThreads(plan, [&](uint32_t r) {
        area.Go(r);
        apply();
      })) {
    changed = *done;
  } else {
    const uint32_t n = area.RecCount();
    for (uint32_t r = 1; r <= n; ++r) {
      if (r % kPollEvery == 0) session.CheckInterrupt();
      if (!area.Visible(r)) continue;
      area.Go(r);
      if (plan.cond && !plan.cond->expr.Test()) continue;
      apply();
      ++changed;
    }
  }
  defer.Finish();
  if (!was_eof && was >= 1 && was <= area.RecCount()) {
    area.Go(was);
  } else {
    area.GoBottom();
    if (!area.Eof()) area.Skip(1);
  }
  return Result{changed, area.alias()};
}

}  // namespace

Result Replace(Session& session, Scanner& s, const Options& options) {
  std::unique_ptr<ReplacePlan> plan = ParseReplace(session, s, options);
  return RunReplace(*plan);
}

Prepared::Prepared(std::string text, std::unique_ptr<ReplacePlan> plan)
    : text_(std::move(text)), plan_(std::move(plan)) {}
Prepared::Prepared(Prepared&&) noexcept = default;
Prepared& Prepared::operator=(Prepared&&) noexcept = default;
Prepared::~Prepared() = default;

Result Prepared::Run() {
  return Positioned(text_, [&] { return RunReplace(*plan_); });
}

uint32_t Prepared::RunForEachRow(WorkArea& rows, const std::function<bool()>& stopped) {
  return Positioned(text_, [&] {
    ReplacePlan& plan = *plan_;
    CheckAreas(plan);
    WorkArea& fill = *plan.area;
    auto one = [&] {
      fill.AppendBlank();
      RunReplace(plan);
    };
    if (const std::optional<uint32_t> done = FillRowsOnThreads(
            plan, rows,
            [&](uint32_t r) {
              rows.Go(r);
              one();
            },
            stopped)) {
      return *done;
    }
    uint32_t n = 0;
    for (rows.GoTop(); !rows.Eof(); rows.Skip()) {
      if ((n + 1) % kPollEvery == 0) plan.session->CheckInterrupt();
      if (stopped()) break;
      one();
      ++n;
      if (stopped()) break;
    }
    return n;
  });
}

Prepared Prepare(Session& session, std::string_view text, const Options& options) {
  Scanner s(text);
  session.CommitEdits();
  return Positioned(text, [&] {
    if (!IsKeyword(s.PeekWord(), "REPLACE")) {
      s.Fail(kSyntaxError, "Syntax error: only a REPLACE can be prepared", s.pos());
    }
    return Prepared(std::string(text), ParseReplace(session, s, options));
  });
}

Result AppendFrom(Session& session, Scanner& s) {
  s.Expect("APPEND");
  s.Expect("FROM");
  WorkArea& area = CurrentArea(session, s);
  const Name name = s.ReadPath("a file name", false);
  if (!s.AtEnd()) s.Unexpected();
  const fs::Path path = session.ResolvePath(name.text);
  // A source open in a work area is read through that table (its lock may admit no other opener).
  dbf::Table* source = nullptr;
  WorkArea* source_area = nullptr;
  for (const std::string& alias : session.Aliases()) {
    WorkArea* a = session.Find(alias);
    if (a != nullptr && fs::EqualsNoCase(a->table().path().string(), path.string())) {
      source_area = a;
      source = &a->table();
    }
  }
  std::unique_ptr<dbf::Table> opened;
  std::optional<container::Registration> reg;
  if (source == nullptr) {
    try {
      opened = dbf::Table::Open(path, dbf::OpenMode::kReadOnly);
    } catch (const Error& e) {
      s.Fail(e.code(), e.what(), static_cast<size_t>(name.pos));
    }
    source = opened.get();
    reg = container::RegistrationOf(*source);
  }
  auto source_field = [&](const std::string& n) -> int {
    if (source_area != nullptr) return source_area->FieldIndex(n);
    if (reg) {
      int k = reg->ColumnIndex(n);
      if (k >= 0) return k;
    }
    return source->FieldIndex(n);
  };
  const std::vector<ColumnInfo>& cols = area.columns();
  const std::vector<dbf::Field>& target_fields = area.table().fields();
  std::vector<int> from(cols.size());
  std::vector<Value> fill(cols.size());
  for (size_t i = 0; i < cols.size(); ++i) {
    from[i] = source_field(cols[i].name);
    if (from[i] >= 0) continue;
    fill[i] = cols[i].default_expr.empty()
                  ? dbf::BlankValue(target_fields[i])
                  : session.Compile(cols[i].default_expr, &area).Evaluate();
  }
  std::vector<Value> row(cols.size());
  Value v;
  auto read = [&](uint32_t r) {
    for (size_t i = 0; i < cols.size(); ++i) {
      if (from[i] < 0) {
        row[i] = fill[i];
        continue;
      }
      source->Get(source->Record(r), from[i], v);
      if (v.is_null() && !cols[i].nullable) v = dbf::BlankValue(target_fields[i]);
      row[i] = v;
    }
  };
  const uint32_t n = source->RecordCount();
  // All or nothing: every value is encoded once before the first record is appended, so a value
  // that does not fit its field (Error 39, 9) leaves the table as it was.
  const dbf::Table& target = area.table();
  std::string scratch = target.BlankRecord();
  for (uint32_t r = 1; r <= n; ++r) {
    if (r % kPollEvery == 0) session.CheckInterrupt();
    if (dbf::Table::IsDeleted(source->Record(r))) continue;
    read(r);
    for (size_t i = 0; i < cols.size(); ++i) {
      const char type = target_fields[i].type;
      if (type == 'M' || type == 'G' || type == 'W' || type == 'P') continue;  // any text fits
      target.EncodeField(static_cast<int>(i), row[i], scratch.data());
    }
  }
  uint32_t appended = 0;
  const bool memo = std::any_of(target_fields.begin(), target_fields.end(), [](const auto& f) {
    return f.type == 'M' || f.type == 'G' || f.type == 'W' || f.type == 'P';
  });
  if (memo) {  // a memo's blocks are written with its record
    for (uint32_t r = 1; r <= n; ++r) {
      if (r % kPollEvery == 0) session.CheckInterrupt();
      if (dbf::Table::IsDeleted(source->Record(r))) continue;
      read(r);
      area.Append(row);
      ++appended;
    }
    return Result{appended, area.alias()};
  }
  // The records are built in memory and appended a block at a time, the header count written
  // after each block.
  const std::string blank = target.BlankRecord();
  const size_t len = blank.size();
  const size_t per_block = std::max<size_t>(1, (size_t{1} << 20) / len);
  std::string block;
  block.reserve(per_block * len);
  auto write = [&] {
    area.AppendRecords(block);
    appended += static_cast<uint32_t>(block.size() / len);
    block.clear();
  };
  for (uint32_t r = 1; r <= n; ++r) {
    if (r % kPollEvery == 0) session.CheckInterrupt();
    if (dbf::Table::IsDeleted(source->Record(r))) continue;
    read(r);
    block += blank;
    char* rec = block.data() + block.size() - len;
    for (size_t i = 0; i < cols.size(); ++i) target.EncodeField(static_cast<int>(i), row[i], rec);
    if (block.size() >= per_block * len) write();
  }
  if (!block.empty()) write();
  return Result{appended, area.alias()};
}

}  // namespace velk::engine::command

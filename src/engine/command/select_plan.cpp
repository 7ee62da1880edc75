/*
 * Builds a SelectPlan from a parsed SELECT in one pass over its members. For each member the
 * tables are opened into a JoinContext, the ON and WHERE conjuncts are sorted onto join levels by
 * the set of tables they read, and then the output columns and the group keys are bound. Those
 * table sets are bit masks in which bit i is table i in FROM/JOIN order, so the slot order in the
 * context and the level order must agree. Target, result names and sort keys follow once all
 * members are planned, in that order, since each uses what the step before it stored in the plan.
 */
#include "engine/command/select_plan.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/command/result_table.h"
#include "engine/error.h"
#include "engine/tasks.h"
#include "engine/value/type_class.h"

namespace velk::engine::command {
namespace {

using Mask = uint64_t;
// One bit of Mask for each table; PlanSelect refuses a longer list, which keeps the shift in Bit
// defined.
constexpr size_t kMaxTables = 64;

Mask Bit(size_t i) { return Mask{1} << i; }
// The tables joined before table i: Below(3) is binary 111, tables 0 to 2.
Mask Below(size_t i) { return Bit(i) - 1; }

// An expression that reads no field, such as a constant, gives 0; callers have to allow for that.
Mask TablesOf(const expr::Expression& e) {
  Mask m = 0;
  for (expr::FieldHandle h : e.fields()) m |= Bit(JoinContext::TableOf(h));
  return m;
}

// Binary 1010 gives 3. Both 0 and 1 give 0, so a caller that must tell "no table" from "table 0"
// tests the mask first.
size_t Highest(Mask m) {
  size_t i = 0;
  while (m > 1) {
    m >>= 1;
    ++i;
  }
  return i;
}

// The position goes into the message text and into the Error itself. As it never returns, callers
// such as OpenTable can end on it without a value.
[[noreturn]] void Fail(std::string_view text, int code, const std::string& message, int pos) {
  throw Error(code, message + AtPosition(text, static_cast<size_t>(pos)), pos);
}

bool IsPlainName(std::string_view n) {
  if (n.empty()) return false;
  for (char c : n) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

// A table of the FROM or JOIN list: an open alias, else a file (or a registered name), opened in
// a free work area without changing the current one.
WorkArea& OpenTable(Session& session, std::string_view text, const Name& n) {
  // Only a bare word can be an alias; anything with a dot or a slash goes straight to the path
  // lookup.
  if (IsPlainName(n.text)) {
    if (WorkArea* a = session.Find(n.text)) return *a;
  }
  const fs::Path p = session.ResolvePath(n.text);
  // The file may already be open under another alias; that work area is reused rather than opening
  // the file a second time.
  for (const std::string& alias : session.Aliases()) {
    WorkArea* a = session.Find(alias);
    if (a != nullptr && fs::EqualsNoCase(a->table().path().string(), p.string())) return *a;
  }
  try {
    // A name the current database registers opens under that name.
    const bool registered = IsPlainName(n.text) && session.database() != nullptr &&
                            session.database()->IsRegistered(n.text);
    return session.Use(n.text, {.alias = registered ? std::string() : AliasOf(p), .select = false});
  } catch (const Error& e) {
    // Raised again with the same code, but now pointing at the table's name in the command.
    Fail(text, e.code(), e.what(), n.pos);
  }
}

// The result field a column's static type asks for. Every result column takes nulls.
dbf::FieldSpec SpecOf(const std::string& name, const expr::FieldType& t) {
  dbf::FieldSpec s;
  s.name = name;
  s.nullable = true;
  s.type = t.type;
  s.width = t.width;
  s.decimals = t.decimals;
  switch (t.type) {
    case 'C':
    case 'V':
    case 'Q':
      s.type = 'C';
      // Text wider than 254 becomes a memo field; text of width 0 is stored as one character.
      if (s.width > 254) {
        s.type = 'M';
      } else {
        s.width = std::max(1, s.width);
      }
      break;
    case 'N':
    case 'F':
      s.width = std::clamp(s.width, 1, 20);
      s.decimals = std::clamp(s.decimals, 0, 18);
      // Decimals need room for the point and one digit before it: width 3 with 4 decimals becomes
      // width 6. With decimals held to 18 this stays within 20.
      if (s.decimals > 0 && s.width < s.decimals + 2) s.width = std::min(20, s.decimals + 2);
      if (s.decimals > 0 && s.width < s.decimals + 2) s.decimals = s.width - 2;
      break;
    case 'U':
      s.type = 'C';
      s.width = 1;
      break;
    default:
      break;
  }
  return s;
}

// The type a column takes across the members of a union: the wider text, the wider number; a
// date, date-time or logical column stays one. Whether a member's column takes nulls plays no part.
expr::FieldType MergeUnion(std::string_view text, const expr::FieldType& a,
                           const expr::FieldType& b, const OutColumn& col) {
  // An unknown type on either side passes the check and is left to MergeTypes; only two known,
  // different classes are an error.
  const TypeClass ca = ClassOf(a.type), cb = ClassOf(b.type);
  if (ca != cb && ca != TypeClass::kUnknown && cb != TypeClass::kUnknown) {
    Fail(text, kDataTypeMismatch,
         "Data type mismatch: column " + col.name + " differs between the members of the union",
         col.pos);
  }
  return expr::MergeTypes(a, b);
}

// Limits name lookup to the first `visible` tables while n is bound, then lifts the limit for the
// next user of the shared context.
expr::Expression BindAt(JoinContext& ctx, const expr::Node& n, size_t visible) {
  ctx.set_visible(visible);
  expr::Expression e = expr::Bind(n, ctx);
  ctx.set_visible(SIZE_MAX);
  return e;
}

// COUNT is N(10). SUM widens its argument by 10 digits, up to 20, and keeps its decimals; a sum
// of currency stays currency (four decimals) and a sum of doubles a double. MIN and MAX keep the
// argument's type.
expr::FieldType AggregateType(std::string_view text, const OutColumn& c) {
  // Must come first: COUNT(*) has no argument, so c.value is empty and may not be read.
  if (c.aggregate == Aggregate::kCount) return {'N', 10, 0, true};
  const expr::FieldType& t = c.value->type();
  if (c.aggregate == Aggregate::kSum) {
    if (!IsNumberType(t.type) && t.type != 'U') {
      Fail(text, kDataTypeMismatch, "Data type mismatch: SUM of " + c.name, c.pos);
    }
    if (t.type == 'Y' || t.type == 'B') return {t.type, 8, t.decimals, true};
    // N(6,2) sums to N(16,2). An integer counts as 11 wide, so its 21 is cut to 20.
    const int width = t.type == 'I' ? 11 : t.width;
    return {'N', std::min(20, std::max(1, width) + 10), t.decimals, true};
  }
  return t;
}

// A plain field lends its name: SUM(amount) is sum_amount. Any other expression takes its column
// number: MAX(a+b) as third column is max_3, a+b as second is exp_2. Clashes are not resolved
// here; two unnamed COUNT(*) columns are both cnt, and NameColumns reports them.
std::string DefaultName(const ColumnSpec& c, const expr::FieldType&, size_t position,
                        JoinContext& ctx, const std::optional<expr::Expression>& value) {
  // Indexed by the numeric value of Aggregate, so the order has to follow that enum.
  static constexpr const char* kPrefix[] = {"", "cnt", "sum_", "min_", "max_"};
  std::string field;
  if (value && value->field()) {
    expr::FieldHandle h = *value->field();
    field = ctx.slot(JoinContext::TableOf(h))
                .area->columns()[static_cast<size_t>(JoinContext::FieldOf(h))]
                .name;
  }
  switch (c.aggregate) {
    case Aggregate::kNone:
      if (!field.empty()) return field;
      return "exp_" + std::to_string(position);
    case Aggregate::kCount:
      return field.empty() ? "cnt" : "cnt_" + field;
    default:
      if (field.empty())
        return std::string(kPrefix[static_cast<int>(c.aggregate)]) + std::to_string(position);
      return kPrefix[static_cast<int>(c.aggregate)] + field;
  }
}

void PlanJoins(std::string_view text, CoreSpec& spec, CorePlan& core) {
  JoinContext& ctx = *core.ctx;
  core.levels.resize(ctx.size());
  for (size_t i = 1; i < ctx.size(); ++i) {
    Level& level = core.levels[i];
    level.left = spec.joins[i - 1].left;
    // An ON clause sees its own table and those before it, hence i + 1 tables.
    const Binder bind = [&](const expr::Node& n) { return BindAt(ctx, n, i + 1); };
    for (const expr::Node* c : expr::Conjuncts(*spec.joins[i - 1].on)) {
      expr::Expression whole = bind(*c);
      const Mask m = TablesOf(whole);
      // Moves `whole` away, so it may be called once per conjunct and only after the mask is
      // taken; each branch below calls it at most once.
      auto condition = [&]() { return MakeCondition(std::move(whole), *c, bind, ctx, core.fast); };
      // Also takes a conjunct that reads no table. If it is false, nothing is kept on the built
      // side: an INNER join yields no rows and a LEFT join yields nulls.
      if ((m & ~Bit(i)) == 0) {
        level.build_filters.push_back(condition());
        continue;
      }
      // One side must read table i alone and the other only earlier tables. With i = 1, b.id =
      // a.id qualifies in either order, while b.id = a.id + b.x mixes the tables and ends as a
      // residual test.
      if (c->kind == expr::NodeKind::kBinary && c->op == expr::Op::kEq) {
        expr::Expression a = bind(*c->args[0]);
        expr::Expression b = bind(*c->args[1]);
        const Mask ma = TablesOf(a), mb = TablesOf(b);
        if (ma == Bit(i) && mb != 0 && (mb & ~Below(i)) == 0) {
          // The two lists run in parallel: entry k of build_keys is compared with entry k of
          // probe_keys, so they must grow together.
          level.build_keys.push_back(std::move(a));
          level.probe_keys.push_back(std::move(b));
          continue;
        }
        if (mb == Bit(i) && ma != 0 && (ma & ~Below(i)) == 0) {
          level.build_keys.push_back(std::move(b));
          level.probe_keys.push_back(std::move(a));
          continue;
        }
      }
      if ((m & ~Below(i)) == 0) {
        // For a LEFT join a failed test may not drop the combination, only leave the right side
        // null, so it cannot move to an earlier level as the INNER one does.
        if (level.left) {
          level.pre.push_back(condition());
        } else {
          core.levels[Highest(m)].after.push_back(condition());
        }
        continue;
      }
      level.residual.push_back(condition());
    }
    // Made after the loop, when both key lists are complete.
    if (core.fast) level.byte_key = MakeByteKey(level.build_keys, level.probe_keys, ctx);
  }
  if (spec.where) {
    const Binder bind = [&](const expr::Node& n) { return BindAt(ctx, n, SIZE_MAX); };
    for (const expr::Node* c : expr::Conjuncts(*spec.where)) {
      Condition e = MakeCondition(bind(*c), *c, bind, ctx, core.fast);
      const Mask m = TablesOf(e.general);
      const size_t at = m == 0 ? 0 : Highest(m);
      // Not for a LEFT join: dropping b's rows at build time for WHERE b.x = 5 would turn the
      // unmatched combinations into rows with a null b, where WHERE has to remove them.
      if (at > 0 && m == Bit(at) && !core.levels[at].left) {
        core.levels[at].build_filters.push_back(std::move(e));
      } else {
        core.levels[at].after.push_back(std::move(e));
      }
    }
  }
  (void)text;
}

void PlanColumns(std::string_view text, CoreSpec& spec, CorePlan& core) {
  JoinContext& ctx = *core.ctx;
  auto add_field = [&](size_t table, size_t field, int pos) {
    WorkArea& a = *ctx.slot(table).area;
    expr::Node n;
    n.kind = expr::NodeKind::kName;
    // Qualified by alias, so that a field name found in several tables binds to the one meant.
    n.alias = a.alias();
    n.name = a.columns()[field].name;
    n.position = pos;
    OutColumn c;
    c.value = BindAt(ctx, n, SIZE_MAX);
    c.type = c.value->type();
    c.name = a.columns()[field].name;
    c.pos = pos;
    core.columns.push_back(std::move(c));
  };
  for (ColumnSpec& cs : spec.columns) {
    if (cs.kind == ColumnSpec::Kind::kStar) {
      for (size_t t = 0; t < ctx.size(); ++t) {
        for (size_t f = 0; f < ctx.slot(t).area->columns().size(); ++f) add_field(t, f, cs.pos);
      }
      continue;
    }
    if (cs.kind == ColumnSpec::Kind::kTableStar) {
      size_t t = 0;
      while (t < ctx.size() && !fs::EqualsNoCase(ctx.slot(t).area->alias(), cs.table)) ++t;
      if (t == ctx.size()) {
        Fail(text, kAliasNotFound, "Alias '" + cs.table + "' is not found", cs.pos);
      }
      for (size_t f = 0; f < ctx.slot(t).area->columns().size(); ++f) add_field(t, f, cs.pos);
      continue;
    }
    OutColumn c;
    c.pos = cs.pos;
    c.aggregate = cs.aggregate;
    if (cs.node) c.value = BindAt(ctx, *cs.node, SIZE_MAX);
    // An aggregate groups the member even without GROUP BY.
    if (c.aggregate != Aggregate::kNone) core.grouped = true;
    // The number counts output columns, not items of the command: in SELECT *, a+b over three
    // fields the last is exp_4. The name is set before the type because AggregateType quotes it in
    // its error.
    c.name = cs.name.empty() ? DefaultName(cs, {}, core.columns.size() + 1, ctx, c.value) : cs.name;
    c.type = c.aggregate == Aggregate::kNone ? c.value->type() : AggregateType(text, c);
    core.columns.push_back(std::move(c));
  }
}

// The output column an ORDER BY or GROUP BY item names (an output name or a column number), or
// -1 for an expression of the source tables. A number that is no column is a syntax error.
int OutputColumn(std::string_view text, const std::vector<OutColumn>& cols,
                 const std::vector<dbf::FieldSpec>& specs, const expr::Node& n) {
  if (n.kind == expr::NodeKind::kName && n.alias.empty()) {
    for (size_t k = 0; k < cols.size(); ++k) {
      // The full name and the stored, possibly shortened one both match, and the first column
      // wins. PlanGroup passes no specs, as they are not made yet.
      if (fs::EqualsNoCase(cols[k].name, n.name) ||
          (k < specs.size() && fs::EqualsNoCase(specs[k].name, n.name))) {
        return static_cast<int>(k);
      }
    }
  }
  if (n.kind == expr::NodeKind::kLiteral && n.literal.is_number()) {
    const Number& v = n.literal.number();
    const double d = v.ToDouble();
    // The range is checked on the double before the cast, so a huge number cannot overflow the
    // int. ORDER BY 2 returns 1; 0 and 2.5 are errors.
    if (v.Trunc() == v && d >= 1 && d <= static_cast<double>(cols.size())) {
      return static_cast<int>(d) - 1;
    }
    Fail(text, kSyntaxError,
         "Syntax error: the result has no column " + v.ToString() + " (it has " +
             std::to_string(cols.size()) + ")",
         n.position);
  }
  return -1;
}

void PlanGroup(std::string_view text, CoreSpec& spec, CorePlan& core) {
  for (const auto& g : spec.group_by) {
    core.grouped = true;
    int k = OutputColumn(text, core.columns, {}, *g);
    if (k >= 0) {
      const OutColumn& c = core.columns[static_cast<size_t>(k)];
      if (c.aggregate != Aggregate::kNone) {
        Fail(text, kSyntaxError, "Syntax error: GROUP BY names an aggregate", g->position);
      }
      // The column's own expression, bound once more as a key.
      const ColumnSpec* cs = nullptr;
      // Stars make the output list longer than spec.columns, so the item is found by its position
      // in the command, not by k. For YEAR(d) AS y, GROUP BY y thus binds YEAR(d).
      for (const ColumnSpec& s : spec.columns) {
        if (s.kind == ColumnSpec::Kind::kExpr && s.pos == c.pos) cs = &s;
      }
      if (cs != nullptr && cs->node) {
        core.group_keys.push_back(BindAt(*core.ctx, *cs->node, SIZE_MAX));
        continue;
      }
    }
    core.group_keys.push_back(BindAt(*core.ctx, *g, SIZE_MAX));
  }
}

// Result names: long names kept in a registered table, cut to 10 characters in a free one; two
// names that end up equal are an error naming both.
void NameColumns(std::string_view text, SelectPlan& plan) {
  // The first member names the result; the others only take part in the types.
  const std::vector<OutColumn>& cols = plan.cores[0].columns;
  for (size_t k = 0; k < cols.size(); ++k) {
    std::string name = cols[k].name;
    // Cutting can create a clash: customer_name and customer_nr both become customer_n, which is
    // an error in a free table but not in a registered one.
    if (plan.database == nullptr && name.size() > 10) name.resize(10);
    for (size_t j = 0; j < k; ++j) {
      if (fs::EqualsNoCase(plan.specs[j].name, name)) {
        Fail(text, kInvalidFieldName,
             "Field name '" + name + "' is a duplicate: columns " + cols[j].name + " and " +
                 cols[k].name,
             cols[k].pos);
      }
    }
    expr::FieldType t = cols[k].type;
    for (size_t c = 1; c < plan.cores.size(); ++c) {
      t = MergeUnion(text, t, plan.cores[c].columns[k].type, cols[k]);
    }
    plan.specs.push_back(SpecOf(name, t));
  }
}

void PlanTarget(Session& session, std::string_view text, const IntoSpec& into, SelectPlan& plan) {
  if (into.kind == IntoSpec::Kind::kCursor) {
    // Shared by all sessions of the process; together with the process id it keeps the temporary
    // file names apart.
    static std::atomic<uint32_t> counter{0};
    plan.cursor = true;
    plan.cursor_alias = into.name.text;
    plan.target =
        std::filesystem::temp_directory_path() /
        ("velk_cursor_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".dbf");
    return;
  }
  plan.target = session.ResolvePath(into.name.text);
  if (into.database) {
    const Name& d = *into.database;
    plan.database = session.FindDatabase(d.text);
    if (plan.database == nullptr) {
      container::Database* current = session.database();
      // A copy of the name, used below to make the earlier database current again; empty when
      // there was none.
      std::string keep = current != nullptr ? current->name() : std::string();
      try {
        plan.database = &session.OpenDatabase(d.text);
      } catch (const Error& e) {
        Fail(text, e.code(), e.what(), d.pos);
      }
      session.SetDatabase(keep);
    }
  }
  for (const CorePlan& core : plan.cores) {
    for (size_t t = 0; t < core.ctx->size(); ++t) {
      const fs::Path& p = core.ctx->slot(t).table->path();
      // The same file on disk, however the two paths are written (links, "..", a relative
      // default directory).
      std::error_code ec;
      // With the error code form, a target that does not exist yet gives false instead of an
      // exception.
      if (std::filesystem::equivalent(p, plan.target, ec)) {
        Fail(text, kFileInUse, "File is in use: the command reads its own target " + p.string(),
             into.name.pos);
      }
    }
  }
}

}  // namespace

SelectPlan PlanSelect(Session& session, std::string_view text, SelectSpec& spec,
                      const Options& options) {
  SelectPlan plan;
  plan.threads = TaskThreads(options.threads);
  plan.morsel_rows = options.morsel_rows;
  for (CoreSpec& cs : spec.cores) {
    CorePlan core;
    core.fast = options.fast_paths;
    core.ctx = std::make_unique<JoinContext>(session);
    core.distinct = cs.distinct;
    // FROM first, then the joins in order: slot i is the table of joins[i - 1], which PlanJoins
    // relies on.
    std::vector<const Name*> names{&cs.from};
    for (const JoinSpec& j : cs.joins) names.push_back(&j.table);
    if (names.size() > kMaxTables) {
      Fail(text, kSyntaxError, "Syntax error: too many tables", names[kMaxTables]->pos);
    }
    for (const Name* n : names) {
      WorkArea& a = OpenTable(session, text, *n);
      for (size_t t = 0; t < core.ctx->size(); ++t) {
        // A work area can fill one slot only, so a table joined to itself under the same alias
        // stops here.
        if (core.ctx->slot(t).area == &a) {
          Fail(text, kAliasInUse, "Alias name is already in use: " + a.alias(), n->pos);
        }
      }
      core.ctx->Add(a);
    }
    PlanJoins(text, cs, core);
    PlanColumns(text, cs, core);
    PlanGroup(text, cs, core);
    // NameColumns indexes every member by the first one's column numbers, so the counts must agree
    // before it runs.
    if (!plan.cores.empty() && core.columns.size() != plan.cores[0].columns.size()) {
      Fail(text, kDataTypeMismatch,
           "Data type mismatch: the members of the union have different numbers of columns",
           cs.pos);
    }
    plan.cores.push_back(std::move(core));
  }
  for (size_t k = 0; k < spec.union_all.size(); ++k) {
    // union_all[k] stands between members k and k + 1, so the prefix ends at k + 2. A UNION B
    // UNION ALL C gives 2; A UNION ALL B UNION C gives 3.
    if (!spec.union_all[k]) plan.union_prefix = k + 2;
  }
  PlanTarget(session, text, spec.into, plan);
  // Needs plan.database from PlanTarget to decide whether names are cut, and fills plan.specs for
  // the ORDER BY lookup below.
  NameColumns(text, plan);
  CorePlan& first = plan.cores[0];
  for (const OrderSpec& o : spec.order) {
    OrderKey k;
    k.descending = o.descending;
    k.column = OutputColumn(text, first.columns, plan.specs, *o.key);
    if (k.column < 0) {
      // A row of a union or a group no longer stands for one source row of the first member, so
      // only output columns can sort it.
      if (plan.cores.size() > 1 || first.grouped) {
        Fail(text, kVariableNotFound, "ORDER BY names no column of the result", o.key->position);
      }
      // Taken before the push, so it is the index of the key added next.
      k.hidden = static_cast<int>(first.hidden_keys.size());
      first.hidden_keys.push_back(BindAt(*first.ctx, *o.key, SIZE_MAX));
    }
    plan.order.push_back(k);
  }
  return plan;
}

}  // namespace velk::engine::command

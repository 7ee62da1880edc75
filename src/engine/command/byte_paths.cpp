/*
 * Decides at planning time which numeric comparisons and join keys can work on raw field bytes,
 * and assembles the key bytes while rows are read. The planning functions give up quietly when a
 * shape does not fit, leaving a plain condition or no byte key. The two key builders read the
 * current records of the join context and lay the parts end to end in the same order, so that
 * matching keys are equal byte strings.
 */
#include "engine/command/byte_paths.h"

#include <cstring>

#include "engine/error.h"

namespace velk::engine::command {
namespace {

bool IsNumericType(char t) { return t == dbf::type::kNumeric || t == dbf::type::kFloat; }

// `a op b` as `b op' a`.
expr::Op Mirror(expr::Op op) {
  switch (op) {
    case expr::Op::kLt:
      return expr::Op::kGt;
    case expr::Op::kLe:
      return expr::Op::kGe;
    case expr::Op::kGt:
      return expr::Op::kLt;
    case expr::Op::kGe:
      return expr::Op::kLe;
    // Equality and inequality read the same from either side.
    default:
      return op;
  }
}

// `n` times 10^decimals, when that is a whole number of at most 18 digits.
std::optional<int64_t> Scaled(const Number& n, int decimals) {
  // For a field of two decimals, 1.5 has coefficient 15 and scale 1, so one step gives 150. For a
  // field without decimals, 7.5 is refused because its scale of 1 is too large.
  const Number c = n.Canonical();
  if (!c.exact() || c.scale() > decimals) return std::nullopt;
  int64_t v = c.coefficient();
  for (int k = c.scale(); k < decimals; ++k) {
    // The product can leave the 64-bit range before the limit below is tested.
    if (__builtin_mul_overflow(v, int64_t{10}, &v)) return std::nullopt;
  }
  constexpr int64_t kLimit = 999'999'999'999'999'999;
  if (v > kLimit || v < -kLimit) return std::nullopt;
  return v;
}

// The null side of an outer join is tested first, since no record needs to be read there. A
// negative null_bit marks a field that cannot be null.
bool NullAt(const JoinContext::Slot& s, const FieldAt& at) {
  return s.null_side || (at.f->null_bit >= 0 && s.table->IsNull(s.record, at.field));
}

}  // namespace

std::optional<FieldAt> BareField(const expr::Expression& e, JoinContext& ctx) {
  const std::optional<expr::FieldHandle> h = e.field();
  if (!h) return std::nullopt;
  FieldAt at;
  at.table = JoinContext::TableOf(*h);
  at.field = JoinContext::FieldOf(*h);
  // This points into the table's own field list, so a FieldAt must not outlive it.
  at.f = &ctx.slot(at.table).table->fields()[static_cast<size_t>(at.field)];
  if (!dbf::HasOwnForm(at.f->type)) return std::nullopt;
  return at;
}

// `whole` is kept as the general form whatever happens, so each early return gives a condition
// that is still complete, only without the fast form.
Condition MakeCondition(expr::Expression whole, const expr::Node& node, const Binder& bind,
                        JoinContext& ctx, bool fast) {
  Condition c(std::move(whole));
  if (!fast || node.kind != expr::NodeKind::kBinary || node.args.size() != 2) return c;
  expr::Op op = node.op;
  if (op != expr::Op::kEq && op != expr::Op::kExactEq && op != expr::Op::kNe &&
      op != expr::Op::kLt && op != expr::Op::kLe && op != expr::Op::kGt && op != expr::Op::kGe) {
    return c;
  }
  expr::Expression a = bind(*node.args[0]);
  expr::Expression b = bind(*node.args[1]);
  // Brings the field to the left: `8 <= k` becomes `k >= 8`. If neither side is a field, the next
  // check gives up.
  if (!a.field()) {
    std::swap(a, b);
    op = Mirror(op);
  }
  const std::optional<FieldAt> at = BareField(a, ctx);
  if (!at || !IsNumericType(at->f->type) || !b.constant()) return c;
  Value k;
  try {
    k = b.Evaluate();
  } catch (const Error&) {
    return c;  // the general evaluation raises it
  }
  if (!k.is_number()) return c;
  const std::optional<int64_t> scaled = Scaled(k.number(), at->f->decimals);
  if (!scaled) return c;
  c.fast = true;
  c.op = op;
  c.table = at->table;
  c.field = at->field;
  c.nullable = at->f->null_bit >= 0;
  c.offset = at->f->offset;
  c.width = at->f->width;
  c.decimals = at->f->decimals;
  c.constant = *scaled;
  return c;
}

std::optional<ByteKey> MakeByteKey(const std::vector<expr::Expression>& build_keys,
                                   const std::vector<expr::Expression>& probe_keys,
                                   JoinContext& ctx) {
  ByteKey k;
  // The lists run in parallel, so probe_keys needs an entry for each build key.
  for (size_t i = 0; i < build_keys.size(); ++i) {
    const std::optional<FieldAt> b = BareField(build_keys[i], ctx);
    const std::optional<FieldAt> p = BareField(probe_keys[i], ctx);
    if (!b || !p) return std::nullopt;
    const char t = b->f->type;
    // Equal values must have equal bytes. With different decimals 1.5 could stand as " 1.50" on
    // one side and "  1.5" on the other.
    if (t != p->f->type || (t != dbf::type::kCharacter && !IsNumericType(t)) ||
        b->f->width != p->f->width || b->f->decimals != p->f->decimals) {
      return std::nullopt;
    }
    k.build.push_back(*b);
    k.probe.push_back(*p);
    k.width += static_cast<size_t>(b->f->width);
  }
  // An empty key would make every row match every other.
  if (k.build.empty()) return std::nullopt;
  return k;
}

bool BuildKeyBytes(const ByteKey& k, JoinContext& ctx, std::string& out, bool& own) {
  out.resize(k.width);
  char* to = out.data();
  bool usable = true;
  for (const FieldAt& at : k.build) {
    const JoinContext::Slot& s = ctx.slot(at.table);
    const char* p = s.record.data() + at.f->offset;
    const size_t w = static_cast<size_t>(at.f->width);
    if (NullAt(s, at)) {
      // The loop goes on after a null, because a later part in a foreign form must still clear
      // `own`. That flag is only ever cleared here, so the caller sets it to true first.
      usable = false;
    } else if (at.f->type != dbf::type::kCharacter && !dbf::IsOwnForm(*at.f, p)) {
      own = false;
      return false;
    }
    std::memcpy(to, p, w);
    to += w;
  }
  return usable;
}

bool ProbeKeyBytes(const ByteKey& k, JoinContext& ctx, std::string& out) {
  out.resize(k.width);
  char* to = out.data();
  for (const FieldAt& at : k.probe) {
    const JoinContext::Slot& s = ctx.slot(at.table);
    // `out` is then only partly filled, so its content counts only when the result is true.
    if (NullAt(s, at)) return false;
    const char* p = s.record.data() + at.f->offset;
    const size_t w = static_cast<size_t>(at.f->width);
    if (at.f->type == dbf::type::kCharacter || dbf::IsOwnForm(*at.f, p)) {
      std::memcpy(to, p, w);
      to += w;
      continue;
    }
    // Another program's form of a number ("  01", blanks): the built side holds it, if at all,
    // in the engine's form of the same value.
    Value v;
    s.table->Get(s.record, at.field, v);
    if (!v.is_number()) return false;
    const std::optional<int64_t> scaled = Scaled(v.number(), at.f->decimals);
    if (!scaled) return false;
    // In an N(4) field "0009" reads as 9 and is written back as "   9", and with N(5,2) "  1.5"
    // becomes " 1.50".
    const std::string text = Number::Exact(*scaled, at.f->decimals).Format(at.f->decimals);
    if (text.size() > w) return false;
    std::memset(to, ' ', w - text.size());
    std::memcpy(to + (w - text.size()), text.data(), text.size());
    to += w;
  }
  return true;
}

}  // namespace velk::engine::command

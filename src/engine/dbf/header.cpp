/*
 * Turns the front part of a table file into the table's field list and back. LoadHeader reads it
 * in steps, each relying on lengths the step before has checked, and ends through Corrupt when the
 * bytes disagree. Create checks the field specs first, lays the header out in memory, writes it
 * under a temporary name and renames it into place. It then runs LoadHeader and OpenMemo on the
 * result, so a created table gets its state by the same path as an opened one. The two must
 * therefore agree on offsets, flags and the null-flags field.
 */
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/dbf/table.h"
#include "engine/dbf/table_internal.h"
#include "engine/error.h"

namespace velk::engine::dbf {

using namespace internal;

namespace {

// Wider than what Create writes, which is 0x03 or 0x30 only. A value added here also needs a place
// in the family30 test of LoadHeader and in the choice of memo file in OpenMemo.
bool KnownVersion(uint8_t v) {
  switch (v) {
    case 0x02:
    case 0x03:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x83:
    case 0x8B:
    case 0xF5:
    case 0xFB:
      return true;
    default:
      return false;
  }
}

// Ten characters at most, because the name slot in a descriptor is 11 bytes and a zero byte has to
// end it. Only Create asks; LoadHeader takes names as it finds them.
bool ValidFieldName(std::string_view n) {
  if (n.empty() || n.size() > 10) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(n[0])) return false;
  return std::all_of(n.begin(), n.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

// Needs file_ open and path_ set, since Corrupt names the path. Replaces the field list and the
// null-flags place, and leaves the record window empty.
void Table::LoadHeader() {
  file_size_ = file_.Size();
  unsigned char h[32];
  if (file_size_ < 32) Corrupt("the file is shorter than a table header");
  file_.ReadAt(0, h, 32);
  version_ = h[0];
  if (!KnownVersion(version_)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", version_);
    Corrupt(std::string("unknown version byte ") + buf);
  }
  count_ = Le32(h + 4);
  // The size once the count is read: another opener's append writes its records before the
  // count, so the file then holds at least the records the count says.
  file_size_ = file_.Size();
  header_length_ = Le16(h + 8);
  record_length_ = Le16(h + 10);
  table_flags_ = h[28];
  bool family30 = version_ == 0x30 || version_ == 0x31 || version_ == 0x32;
  // The least a header can be: the fixed 32 bytes, one descriptor and the terminator.
  if (header_length_ < 32 + kFieldDescriptor + 1) Corrupt("the header length is too small");
  if (header_length_ > file_size_) Corrupt("the file ends inside the header");
  std::vector<unsigned char> hdr(header_length_);
  file_.ReadAt(0, hdr.data(), header_length_);

  fields_.clear();
  null_flags_offset_ = -1;
  null_flags_width_ = 0;
  size_t pos = 32;
  // Byte 0 of each record is the deletion flag, so the first field starts at 1.
  uint32_t offset = 1;
  bool terminated = false;
  size_t descriptors = 0;
  // The terminator is looked for before there must be room for a descriptor, because it is a
  // single byte and may be the last one of the header.
  while (pos + 1 <= header_length_) {
    if (hdr[pos] == 0x0D) {
      terminated = true;
      break;
    }
    if (pos + kFieldDescriptor > header_length_) break;
    const unsigned char* d = &hdr[pos];
    // Hidden system fields count towards the limit too, as they do in Create.
    if (++descriptors > kMaxFields) Corrupt("more than 255 fields");
    Field f;
    // A name that fills all 11 bytes has no zero to end it, so the slot's length stops the scan as
    // well.
    size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char*>(d), len);
    f.type = static_cast<char>(Upper(static_cast<char>(d[11])));
    f.width = d[16];
    f.decimals = d[17];
    uint8_t flags = d[18];
    f.nullable = family30 && (flags & kFlagNullable);
    f.binary = flags & kFlagBinary;
    f.offset = static_cast<int>(offset);
    if (f.width == 0) Corrupt("field " + f.name + " has width 0");
    switch (f.type) {
      case type::kCharacter:
      case type::kNumeric:
      case type::kFloat:
      case type::kVarchar:
      case type::kVarbinary:
      case type::kNullFlags:
        break;
      case type::kLogical:
        if (f.width != 1) Corrupt("logical field " + f.name + " is not 1 byte wide");
        break;
      case type::kDate:
        if (f.width != 8) Corrupt("date field " + f.name + " is not 8 bytes wide");
        break;
      case type::kInteger:
        if (f.width != 4) Corrupt("integer field " + f.name + " is not 4 bytes wide");
        break;
      case type::kDouble:
      case type::kCurrency:
      case type::kDateTime:
        if (f.width != 8) Corrupt("field " + f.name + " is not 8 bytes wide");
        break;
      case type::kMemo:
      case type::kGeneral:
      case type::kPicture:
      case type::kBlob:
        // Block numbers come as 4 binary bytes or as 10 characters; the memo code picks the form
        // by this width.
        if (f.width != 4 && f.width != 10) Corrupt("memo field " + f.name + " has a bad width");
        break;
      default:
        Corrupt(std::string("field ") + f.name + " has unknown type '" + f.type + "'");
    }
    // Decimals mean something for numbers and doubles only (a double's are its display decimals).
    if (f.type != type::kNumeric && f.type != type::kFloat && f.type != type::kDouble) {
      f.decimals = 0;
    }
    // System fields stay out of fields_, so they have no index and cannot be found by name, but
    // the offset still moves past them below. Fields behind them would otherwise be read from the
    // wrong place.
    if (f.type == type::kNullFlags || (flags & kFlagSystem)) {
      if (f.type == type::kNullFlags) {
        null_flags_offset_ = f.offset;
        null_flags_width_ = f.width;
      }
    } else {
      fields_.push_back(std::move(f));
    }
    // With C(10), N(5,2) and D the offsets are 1, 11 and 16, and the sum ends at 24, which must be
    // the record length.
    offset += d[16];
    pos += kFieldDescriptor;
  }
  if (!terminated) Corrupt("the field list has no terminator");
  if (fields_.empty()) Corrupt("the table has no fields");
  // With at least one field of nonzero width the sum is 2 or more, so this match also keeps
  // record_length_ from being zero in the divisions by it.
  if (offset != record_length_) {
    Corrupt("the record length " + std::to_string(record_length_) + " disagrees with the fields (" +
            std::to_string(offset) + ")");
  }
  // The back link follows the terminator directly and is read only when the header is long enough
  // to hold all of it.
  if (family30 && pos + 1 + kBacklinkSize <= header_length_) {
    const char* b = reinterpret_cast<const char*>(&hdr[pos + 1]);
    size_t n = 0;
    while (n < kBacklinkSize && b[n] != 0) ++n;
    backlink_.assign(b, n);
  }
  // Null and variable-length bits are handed out in field order: a varchar's length bit comes
  // before its null bit.
  int bit = 0;
  for (Field& f : fields_) {
    if (f.type == type::kVarchar || f.type == type::kVarbinary) f.varlen_bit = bit++;
    if (f.nullable) f.null_bit = bit++;
  }
  // Eight bits to a byte: 8 bits fit a width of 1, while 9 need a width of 2. A table that hands
  // out no bits needs no null-flags field.
  if (bit > 0 && (null_flags_offset_ < 0 || bit > null_flags_width_ * 8)) {
    Corrupt("the null-flags field is missing or too narrow for its fields");
  }
  // Worked out in 64 bits, since a 32-bit count times the record length can pass 32 bits. A file
  // longer than this is accepted, as an end mark may follow the records.
  uint64_t needed =
      static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(count_) * record_length_;
  if (needed > file_size_) {
    // Cannot wrap below zero, because the header was found to fit in this same file size. A
    // partial last record is rounded away.
    uint64_t holds = (file_size_ - header_length_) / record_length_;
    Corrupt("the header counts " + std::to_string(count_) + " records but the file holds " +
            std::to_string(holds));
  }
  window_first_ = 0;
  window_count_ = 0;
}

// Gives back the new, empty table opened exclusively. All checks on the specs and options run
// before the disk is changed, so a refused spec leaves an existing table alone.
std::unique_ptr<Table> Table::Create(const fs::Path& path, std::span<const FieldSpec> specs,
                                     const CreateOptions& options) {
  fs::Path resolved = fs::Resolve(path);
  auto invalid = [&](const std::string& what) -> Error {
    return Error(kFieldWidthInvalid, "Cannot create " + resolved.string() + ": " + what);
  };
  if (specs.empty()) throw invalid("a table needs at least one field");
  std::vector<Field> fields;
  bool memo = false, nulls = false;
  uint32_t offset = 1;
  for (const FieldSpec& s : specs) {
    if (!ValidFieldName(s.name)) {
      throw Error(kInvalidFieldName,
                  "Invalid field name '" + s.name + "' for " + resolved.string());
    }
    // Compared without regard to case, as FieldIndex does: of "Total" and "TOTAL" it would only
    // ever find the first.
    for (const Field& g : fields) {
      if (SameName(g.name, s.name)) {
        throw Error(kInvalidFieldName,
                    "Field name '" + s.name + "' is a duplicate in " + resolved.string());
      }
    }
    Field f;
    f.name = s.name;
    f.type = Upper(s.type);
    f.nullable = s.nullable;
    f.binary = s.binary;
    f.width = s.width;
    // Types with a free width have it checked; for the others the width in the spec is ignored and
    // the fixed one set, so callers may leave it out.
    switch (f.type) {
      case type::kCharacter:
        if (s.width < 1 || s.width > 254) throw invalid("field " + s.name + " needs width 1..254");
        break;
      case type::kNumeric:
      case type::kFloat:
        if (s.width < 1 || s.width > 20) throw invalid("field " + s.name + " needs width 1..20");
        // Decimals need room for the point and one digit before it: width 5 takes 3 decimals but
        // not 4. Zero decimals skip the test, so width 1 is allowed.
        if (s.decimals < 0 || (s.decimals > 0 && s.decimals > s.width - 2)) {
          throw invalid("field " + s.name + " has too many decimals for its width");
        }
        f.decimals = s.decimals;
        break;
      case type::kLogical:
        f.width = 1;
        break;
      case type::kDate:
        f.width = 8;
        break;
      case type::kInteger:
        f.width = 4;
        break;
      case type::kDouble:
      case type::kCurrency:
      case type::kDateTime:
        f.width = 8;
        // Display decimals outside 0..18 are pulled into the range rather than refused.
        f.decimals = f.type == type::kDouble ? std::clamp(s.decimals, 0, 18) : 0;
        break;
      case type::kMemo:
      case type::kGeneral:
      case type::kBlob:
        f.width = 4;
        memo = true;
        break;
      // Varchar, varbinary and picture fields end here although LoadHeader reads them, and so does
      // a spec that names the null-flags type.
      default:
        throw invalid(std::string("field ") + s.name +
                      " has a type this engine does not create: " + s.type);
    }
    nulls = nulls || f.nullable;
    f.offset = static_cast<int>(offset);
    offset += static_cast<uint32_t>(f.width);
    fields.push_back(std::move(f));
  }
  // A version of 0 in the options means choose: 0x30 when there is a memo or nullable field,
  // otherwise 0x03.
  uint8_t version = options.version ? options.version : ((memo || nulls) ? 0x30 : 0x03);
  if (version != 0x30 && version != 0x03) throw invalid("version byte must be 0x03 or 0x30");
  // LoadHeader ignores the nullable flag in a 0x03 table, so null fields would lose their bits on
  // reading back.
  if (version == 0x03 && (memo || nulls)) {
    throw invalid("memo and null fields need version 0x30");
  }
  size_t nullable_count = static_cast<size_t>(
      std::count_if(fields.begin(), fields.end(), [](const Field& f) { return f.nullable; }));
  size_t total_fields = fields.size() + (nullable_count ? 1 : 0);
  if (total_fields > kMaxFields) {
    throw Error(kTooManyFields, "Too many fields for " + resolved.string() + ": " +
                                    std::to_string(fields.size()) +
                                    (nullable_count ? " and the null-flags field" : ""));
  }
  // One bit for each nullable field, rounded up to bytes: 8 fields take 1 byte, 9 take 2, none
  // take 0.
  uint32_t nf_width = static_cast<uint32_t>((nullable_count + 7) / 8);
  uint32_t record_length = offset + nf_width;
  if (record_length > kMaxRecordLength) {
    throw invalid("records of " + std::to_string(record_length) + " bytes are too long");
  }
  bool family30 = version == 0x30;
  uint32_t header_length = static_cast<uint32_t>(32 + kFieldDescriptor * total_fields + 1 +
                                                 (family30 ? kBacklinkSize : 0));
  // The zero fill does part of the work: it ends the names and the back link, and sets every byte
  // not written below.
  std::string hdr(header_length, '\0');
  unsigned char* h = U(hdr.data());
  h[0] = version;
  TodayYmd(h + 1);
  PutLe32(h + 4, 0);
  PutLe16(h + 8, header_length);
  PutLe16(h + 10, record_length);
  h[28] = memo ? kTableHasMemo : 0;
  h[29] = kCodePage1252;
  size_t pos = 32;
  int bit = 0;
  for (Field& f : fields) {
    unsigned char* d = h + pos;
    std::memcpy(d, f.name.data(), f.name.size());
    d[11] = static_cast<unsigned char>(f.type);
    PutLe32(d + 12, static_cast<uint32_t>(f.offset));
    d[16] = static_cast<unsigned char>(f.width);
    d[17] = static_cast<unsigned char>(f.decimals);
    uint8_t flags = 0;
    if (f.nullable) flags |= kFlagNullable;
    // Memo types other than M are marked binary whatever the spec says; an M field only when it
    // asks.
    if (f.binary || (IsMemoType(f.type) && f.type != type::kMemo)) flags |= kFlagBinary;
    d[18] = flags;
    if (f.nullable) f.null_bit = bit++;
    pos += kFieldDescriptor;
  }
  if (nullable_count) {
    unsigned char* d = h + pos;
    // Ten characters without their zero; the fill has already put one in the eleventh byte.
    std::memcpy(d, "_NullFlags", 10);
    d[11] = static_cast<unsigned char>(type::kNullFlags);
    // Here offset is the end of the last ordinary field, so the null flags lie at the end of the
    // record.
    PutLe32(d + 12, offset);
    d[16] = static_cast<unsigned char>(nf_width);
    d[18] = kFlagSystem | kFlagBinary;
    pos += kFieldDescriptor;
  }
  h[pos] = 0x0D;
  if (family30) {
    // A longer back link is cut to the space; a shorter one is followed by zeros, where LoadHeader
    // stops.
    size_t n = std::min(options.backlink.size(), kBacklinkSize);
    std::memcpy(h + pos + 1, options.backlink.data(), n);
  }
  // The end mark stands where the first record will go. Growing the string may move its bytes, so
  // h must not be used from here on.
  hdr.push_back('\x1A');

  uint32_t bs = options.memo_block_size ? options.memo_block_size : 64;
  // The memo header keeps the block size in two bytes.
  if (memo && bs > 0xFFFF) throw invalid("memo block size over 65535");

  // The new file is written beside any old one and renamed over it once whole, so a failure
  // leaves the old table as it was. An old table some other opener holds is not replaced.
  fs::File old;
  if (fs::FileExists(resolved)) {
    bool old_writable = false;
    old = OpenLocked(resolved, OpenMode::kExclusive, old_writable);
    // OpenLocked falls back to reading when writing is denied, so the refusal has to be made here,
    // before anything is replaced.
    if (!old_writable) throw Error(kAccessDenied, "File access is denied: " + resolved.string());
  }
  fs::Path mp = MemoPathFor(resolved, ".fpt");
  fs::Path tmp = TempBeside(resolved), mtmp = TempBeside(mp);
  std::unique_ptr<Table> t(new Table());
  t->path_ = resolved;
  t->mode_ = OpenMode::kExclusive;
  try {
    // Locked while it still has its temporary name, so the table is already held when it appears
    // under the real one.
    t->file_ = OpenLocked(tmp, OpenMode::kExclusive, t->writable_, O_CREAT | O_EXCL);
    t->file_.WriteAt(0, hdr.data(), hdr.size());
    t->file_.Sync();
    if (memo) CreateEmptyFpt(mtmp, bs);
    // The table first: until the memo follows, the new table has no record that points into it.
    fs::ReplaceFile(tmp, resolved);
  } catch (...) {
    fs::RemoveQuietly(tmp);
    fs::RemoveQuietly(mtmp);
    throw;
  }
  if (memo) ReplaceOrDiscard(mtmp, mp);
  // The old table's lock is kept until both new files are in place.
  old.Close();
  // OpenMemo depends on the version and fields that LoadHeader sets, so the order matters.
  t->LoadHeader();
  t->OpenMemo();
  return t;
}

}  // namespace velk::engine::dbf

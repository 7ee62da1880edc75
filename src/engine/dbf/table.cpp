#include "engine/dbf/table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/error.h"

namespace velk::engine::dbf {
namespace {

constexpr size_t kFieldDescriptor = 32;
constexpr size_t kBacklinkSize = 263;
constexpr size_t kMaxFields = 255;
constexpr uint32_t kMaxRecordLength = 65500;
// Large enough that a scan makes few system calls, small enough to stay in the cache.
constexpr size_t kWindowBytes = 128 * 1024;
// Records gathered by bulk loading are written in blocks of this size.
constexpr size_t kAppendBlock = 1024 * 1024;
constexpr uint8_t kFlagSystem = 0x01, kFlagNullable = 0x02, kFlagBinary = 0x04;
constexpr uint8_t kTableHasCdx = 0x01, kTableHasMemo = 0x02;
constexpr uint8_t kCodePage1252 = 0x03;
constexpr uint32_t kFptHeader = 512;

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t Be32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
void PutLe16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutBe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}
const unsigned char* U(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
unsigned char* U(char* p) { return reinterpret_cast<unsigned char*>(p); }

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

bool IsMemoType(char t) {
  return t == type::kMemo || t == type::kGeneral || t == type::kPicture || t == type::kBlob;
}

bool IsFixedBinary(char t) {
  return t == type::kInteger || t == type::kDouble || t == type::kCurrency || t == type::kDateTime;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::string TypeText(const Field& f) {
  std::string s(1, f.type);
  if (f.type == type::kCharacter || f.type == type::kNumeric || f.type == type::kFloat ||
      f.type == type::kVarchar || f.type == type::kVarbinary) {
    s += "(" + std::to_string(f.width);
    if (f.decimals > 0) s += "," + std::to_string(f.decimals);
    s += ")";
  }
  return s;
}

int OpenErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    case EISDIR:
      return kNotATable;
    default:
      return kIoError;
  }
}

void ReadFully(int fd, uint64_t offset, void* buf, size_t n, const fs::Path& path) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t got = pread(fd, p, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      throw Error(kNotATable, path.string() + ": the file ends before the data it describes");
    }
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
}

void WriteFully(int fd, uint64_t offset, const void* buf, size_t n, const fs::Path& path) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = pwrite(fd, p, n, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      throw Error(errno == EACCES || errno == EBADF ? kAccessDenied : kIoError,
                  "cannot write " + path.string() + ": " + std::strerror(errno));
    }
    p += put;
    n -= static_cast<size_t>(put);
    offset += static_cast<uint64_t>(put);
  }
}

uint64_t FileSize(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// Opens and locks a table file; the lock is what makes exclusive opens exclusive across processes.
int OpenLocked(const fs::Path& path, OpenMode mode, bool& writable, int extra_flags = 0) {
  int fd = -1;
  writable = false;
  if (mode != OpenMode::kReadOnly) {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | extra_flags, 0644);
    if (fd >= 0) writable = true;
    if (fd < 0 && errno != EACCES && errno != EROFS && errno != EPERM) {
      throw Error(OpenErrorCode(errno),
                  std::string(errno == ENOENT ? "File does not exist: " : "Cannot open ") +
                      path.string() +
                      (errno == ENOENT ? "" : std::string(": ") + std::strerror(errno)));
    }
  }
  if (fd < 0) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      int err = errno;
      throw Error(OpenErrorCode(err),
                  err == ENOENT
                      ? "File does not exist: " + path.string()
                      : (err == EACCES || err == EPERM
                             ? "File access is denied: " + path.string()
                             : "Cannot open " + path.string() + ": " + std::strerror(err)));
    }
  }
  int op = (mode == OpenMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (flock(fd, op) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    throw Error(kFileInUse, "File is in use: " + path.string());
  }
  return fd;
}

void TodayYmd(unsigned char* out) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  out[0] = static_cast<unsigned char>(tm.tm_year % 256);
  out[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  out[2] = static_cast<unsigned char>(tm.tm_mday);
}

bool ValidFieldName(std::string_view n) {
  if (n.empty() || n.size() > 10) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(n[0])) return false;
  return std::all_of(n.begin(), n.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

fs::Path MemoPathFor(const fs::Path& table, const char* ext) {
  fs::Path p = table;
  p.replace_extension(ext);
  return fs::Resolve(p);
}

// Most numeric fields hold blanks, an optional minus, digits and at most one point: those are read
// in one pass. False for anything else, which the full parser then reads.
inline bool FastNumber(const char* p, int width, Value& out) {
  const char* q = p;
  const char* e = p + width;
  // Numbers stand right-aligned behind blanks: skip them eight at a time.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  while (e - q >= 8) {
    uint64_t w;
    std::memcpy(&w, q, 8);
    uint64_t diff = w ^ kBlanks;
    if (diff != 0) {
      q += __builtin_ctzll(diff) / 8;  // the first byte that is no blank (little-endian load)
      break;
    }
    q += 8;
  }
  while (q < e && *q == ' ') ++q;
  bool neg = q < e && *q == '-';
  q += neg;
  uint64_t v = 0;
  int digits = 0, scale = -1;
  for (; q < e; ++q) {
    unsigned d = static_cast<unsigned char>(*q) - '0';
    if (d < 10) {
      v = v * 10 + d;
      ++digits;
      scale += scale >= 0;
    } else if (*q == '.' && scale < 0) {
      scale = 0;
    } else {
      return false;
    }
  }
  if (digits > 0 && digits <= 18) {
    int64_t c = static_cast<int64_t>(v);
    out.SetNumber(Number::Exact(neg ? -c : c, scale < 0 ? 0 : scale));
    return true;
  }
  if (digits == 0 && !neg && scale < 0) {
    out.SetNumber(Number());  // all blanks
    return true;
  }
  return false;
}

}  // namespace

Table::RowPlan Table::Plan(std::span<const int> fields) const {
  RowPlan plan;
  for (int i : fields) {
    const Field& f = fields_[static_cast<size_t>(i)];
    if (f.null_bit >= 0) {
      plan.other.push_back(i);
    } else if (f.type == type::kNumeric || f.type == type::kFloat) {
      plan.numeric.push_back(i);
    } else if (f.type == type::kCharacter) {
      plan.text.push_back(i);
    } else if (f.type == type::kLogical) {
      plan.logical.push_back(i);
    } else if (f.type == type::kDate) {
      plan.date.push_back(i);
    } else {
      plan.other.push_back(i);
    }
  }
  return plan;
}

void Table::DecodeRow(std::string_view rec, const RowPlan& plan, std::span<Value> out) {
  const char* base = rec.data();
  for (int i : plan.numeric) {
    const Field& f = fields_[static_cast<size_t>(i)];
    if (!FastNumber(base + f.offset, f.width, out[static_cast<size_t>(i)])) {
      Get(rec, i, out[static_cast<size_t>(i)]);
    }
  }
  for (int i : plan.text) {
    const Field& f = fields_[static_cast<size_t>(i)];
    out[static_cast<size_t>(i)].SetText(
        std::string_view(base + f.offset, static_cast<size_t>(f.width)));
  }
  for (int i : plan.logical) {
    char c = base[fields_[static_cast<size_t>(i)].offset];
    out[static_cast<size_t>(i)].SetLogical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
  }
  for (int i : plan.date) {
    // Eight digits yyyymmdd of a valid date, else the general reader (blank or bad dates).
    const char* d = base + fields_[static_cast<size_t>(i)].offset;
    int v[8];
    bool digits = true;
    for (int k = 0; k < 8; ++k) {
      v[k] = d[k] - '0';
      digits &= v[k] >= 0 && v[k] <= 9;
    }
    int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], m = v[4] * 10 + v[5],
        dd = v[6] * 10 + v[7];
    if (digits && ValidDate(y, m, dd)) {
      out[static_cast<size_t>(i)].SetDate(Date{JulianDay(y, m, dd)});
    } else {
      Get(rec, i, out[static_cast<size_t>(i)]);
    }
  }
  for (int i : plan.other) Get(rec, i, out[static_cast<size_t>(i)]);
}

Table::~Table() {
  try {
    FlushAppends();
  } catch (const Error&) {
    // A caller that needs to know flushes before closing; a destructor cannot report.
  }
  if (memo_fd_ >= 0) ::close(memo_fd_);
  if (fd_ >= 0) ::close(fd_);
}

void Table::Corrupt(const std::string& what) const {
  throw Error(kNotATable, "Not a table: " + path_.string() + ": " + what);
}

std::unique_ptr<Table> Table::Open(const fs::Path& path, OpenMode mode) {
  std::unique_ptr<Table> t(new Table());
  t->path_ = fs::Resolve(path);
  t->mode_ = mode;
  t->fd_ = OpenLocked(t->path_, mode, t->writable_);
  t->LoadHeader();
  t->OpenMemo();
  return t;
}

void Table::LoadHeader() {
  file_size_ = FileSize(fd_);
  unsigned char h[32];
  if (file_size_ < 32) Corrupt("the file is shorter than a table header");
  ReadFully(fd_, 0, h, 32, path_);
  version_ = h[0];
  if (!KnownVersion(version_)) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", version_);
    Corrupt(std::string("unknown version byte ") + buf);
  }
  count_ = Le32(h + 4);
  header_length_ = Le16(h + 8);
  record_length_ = Le16(h + 10);
  table_flags_ = h[28];
  bool vfp = version_ == 0x30 || version_ == 0x31 || version_ == 0x32;
  if (header_length_ < 32 + kFieldDescriptor + 1) Corrupt("the header length is too small");
  if (header_length_ > file_size_) Corrupt("the file ends inside the header");
  std::vector<unsigned char> hdr(header_length_);
  ReadFully(fd_, 0, hdr.data(), header_length_, path_);

  fields_.clear();
  null_flags_offset_ = -1;
  null_flags_width_ = 0;
  size_t pos = 32;
  uint32_t offset = 1;
  bool terminated = false;
  size_t descriptors = 0;
  while (pos + 1 <= header_length_) {
    if (hdr[pos] == 0x0D) {
      terminated = true;
      break;
    }
    if (pos + kFieldDescriptor > header_length_) break;
    const unsigned char* d = &hdr[pos];
    if (++descriptors > kMaxFields) Corrupt("more than 255 fields");
    Field f;
    size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    f.name.assign(reinterpret_cast<const char*>(d), len);
    f.type = static_cast<char>(Upper(static_cast<char>(d[11])));
    f.width = d[16];
    f.decimals = d[17];
    uint8_t flags = d[18];
    f.nullable = vfp && (flags & kFlagNullable);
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
        if (f.width != 4 && f.width != 10) Corrupt("memo field " + f.name + " has a bad width");
        break;
      default:
        Corrupt(std::string("field ") + f.name + " has unknown type '" + f.type + "'");
    }
    // Decimals mean something for numbers and doubles only (a double's are its display decimals).
    if (f.type != type::kNumeric && f.type != type::kFloat && f.type != type::kDouble) {
      f.decimals = 0;
    }
    if (f.type == type::kNullFlags || (flags & kFlagSystem)) {
      if (f.type == type::kNullFlags) {
        null_flags_offset_ = f.offset;
        null_flags_width_ = f.width;
      }
    } else {
      fields_.push_back(std::move(f));
    }
    offset += d[16];
    pos += kFieldDescriptor;
  }
  if (!terminated) Corrupt("the field list has no terminator");
  if (fields_.empty()) Corrupt("the table has no fields");
  if (offset != record_length_) {
    Corrupt("the record length " + std::to_string(record_length_) + " disagrees with the fields (" +
            std::to_string(offset) + ")");
  }
  if (vfp && pos + 1 + kBacklinkSize <= header_length_) {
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
  if (bit > 0 && (null_flags_offset_ < 0 || bit > null_flags_width_ * 8)) {
    Corrupt("the null-flags field is missing or too narrow for its fields");
  }
  uint64_t needed =
      static_cast<uint64_t>(header_length_) + static_cast<uint64_t>(count_) * record_length_;
  if (needed > file_size_) {
    uint64_t holds = (file_size_ - header_length_) / record_length_;
    Corrupt("the header counts " + std::to_string(count_) + " records but the file holds " +
            std::to_string(holds));
  }
  window_first_ = 0;
  window_count_ = 0;
}

void Table::OpenMemo() {
  memo_kind_ = 0;
  bool any = std::any_of(fields_.begin(), fields_.end(),
                         [](const Field& f) { return IsMemoType(f.type); });
  if (!any) return;
  bool dbt = version_ == 0x83 || version_ == 0x8B;
  memo_path_ = MemoPathFor(path_, dbt ? ".dbt" : ".fpt");
  if (!dbt && !fs::FileExists(memo_path_) && fs::FileExists(MemoPathFor(path_, ".dbt"))) {
    memo_path_ = MemoPathFor(path_, ".dbt");
    dbt = true;
  }
  int flags = (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  memo_fd_ = ::open(memo_path_.c_str(), flags);
  if (memo_fd_ < 0 && writable_) memo_fd_ = ::open(memo_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (memo_fd_ < 0) {
    throw Error(kMemoFileMissing, "Memo file is missing or invalid: " + memo_path_.string());
  }
  unsigned char h[32];
  if (FileSize(memo_fd_) < 32) {
    throw Error(kMemoFileMissing, "Memo file is missing or invalid: " + memo_path_.string() +
                                      ": shorter than its header");
  }
  ReadFully(memo_fd_, 0, h, 32, memo_path_);
  if (dbt) {
    memo_next_block_ = Le32(h);
    uint16_t bs = Le16(h + 20);
    memo_kind_ = (version_ == 0x8B && bs > 0) ? '4' : 'D';
    memo_block_size_ = memo_kind_ == '4' ? bs : 512;
  } else {
    memo_kind_ = 'F';
    memo_next_block_ = Be32(h);
    memo_block_size_ = static_cast<uint32_t>((h[6] << 8) | h[7]);
    if (memo_block_size_ == 0) {
      throw Error(kMemoFileMissing,
                  "Memo file is missing or invalid: " + memo_path_.string() + ": block size 0");
    }
  }
}

int Table::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (SameName(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

void Table::Refresh() {
  FlushAppends();
  unsigned char h[4];
  ReadFully(fd_, 4, h, 4, path_);
  uint32_t n = Le32(h);
  file_size_ = FileSize(fd_);
  uint64_t holds = file_size_ > header_length_ ? (file_size_ - header_length_) / record_length_ : 0;
  count_ = static_cast<uint32_t>(std::min<uint64_t>(n, holds));
  window_first_ = 0;
  window_count_ = 0;
}

std::string_view Table::Record(uint32_t recno) {
  if (!pending_.empty()) FlushAppends();
  if (recno == 0 || recno > count_) {
    throw Error(kRecordOutOfRange,
                "Record is out of range: " + std::to_string(recno) + " in " + path_.string());
  }
  if (window_first_ != 0 && recno >= window_first_ && recno < window_first_ + window_count_) {
    last_read_ = recno;
    return std::string_view(
        window_.data() + static_cast<size_t>(recno - window_first_) * record_length_,
        record_length_);
  }
  // A run of consecutive reads gets a large window; a lone read fetches its own record only.
  uint32_t n = 1;
  if (last_read_ != 0 && (recno == last_read_ + 1 || recno + 1 == last_read_ || recno == 1)) {
    n = std::max<uint32_t>(1, static_cast<uint32_t>(kWindowBytes / record_length_));
  }
  uint32_t first = recno;
  if (recno + 1 == last_read_ && n > 1) first = recno >= n ? recno - n + 1 : 1;  // backward scan
  n = std::min(n, count_ - first + 1);
  window_.resize(static_cast<size_t>(n) * record_length_);
  ReadFully(fd_, header_length_ + static_cast<uint64_t>(first - 1) * record_length_, window_.data(),
            window_.size(), path_);
  window_first_ = first;
  window_count_ = n;
  last_read_ = recno;
  return std::string_view(window_.data() + static_cast<size_t>(recno - first) * record_length_,
                          record_length_);
}

bool Table::IsNull(std::string_view rec, int field) const {
  int bit = fields_[field].null_bit;
  if (bit < 0) return false;
  unsigned char byte =
      static_cast<unsigned char>(rec[static_cast<size_t>(null_flags_offset_ + bit / 8)]);
  return (byte >> (bit % 8)) & 1;
}

Value Table::Get(uint32_t recno, int field) {
  Value v;
  Get(Record(recno), field, v);
  return v;
}

void Table::Get(std::string_view rec, int field, Value& out) {
  const Field& f = fields_[field];
  if (f.null_bit >= 0 && IsNull(rec, field)) {
    out.SetNull();
    return;
  }
  const char* p = rec.data() + f.offset;
  std::string_view bytes(p, static_cast<size_t>(f.width));
  switch (f.type) {
    case type::kCharacter:
      out.SetText(bytes);
      return;
    case type::kVarchar:
    case type::kVarbinary: {
      size_t len = bytes.size();
      if (f.varlen_bit >= 0) {
        unsigned char byte = static_cast<unsigned char>(
            rec[static_cast<size_t>(null_flags_offset_ + f.varlen_bit / 8)]);
        if ((byte >> (f.varlen_bit % 8)) & 1) {
          len = std::min<size_t>(static_cast<unsigned char>(bytes.back()), bytes.size() - 1);
        }
      }
      out.SetText(bytes.substr(0, len));
      return;
    }
    case type::kNumeric:
    case type::kFloat: {
      if (FastNumber(p, f.width, out)) return;
      // A field of asterisks (another program's overflow mark) or other garbage reads as null.
      auto n = Number::Parse(bytes);
      if (n) {
        out.SetNumber(*n);
      } else {
        out.SetNull();
      }
      return;
    }
    case type::kLogical: {
      char c = p[0];
      out.SetLogical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
      return;
    }
    case type::kDate: {
      Date d;
      if (!DateFromText(bytes, d)) d = Date{};
      out.SetDate(d);
      return;
    }
    case type::kInteger:
      out.SetNumber(Number::Int(static_cast<int32_t>(Le32(U(p)))));
      return;
    case type::kDouble: {
      double d;
      std::memcpy(&d, p, 8);
      out.SetNumber(Number::Double(d));
      return;
    }
    case type::kCurrency: {
      int64_t c;
      std::memcpy(&c, p, 8);
      out.SetNumber(Number::Exact(c, 4));
      return;
    }
    case type::kDateTime: {
      int32_t jd = static_cast<int32_t>(Le32(U(p)));
      int32_t ms = static_cast<int32_t>(Le32(U(p + 4)));
      // Like an unreadable date, a day outside 0001-01-01..9999-12-31 or a time outside the day
      // reads as blank.
      bool valid = jd >= 1721426 && jd <= 5373484 && ms >= 0 && ms < 86400000;
      out.SetDateTime(valid ? DateTime{jd, ms} : DateTime{});
      return;
    }
    default:
      if (IsMemoType(f.type)) {
        std::string m = ReadMemo(bytes, f);
        out.SetText(m);
        return;
      }
      out.SetNull();
  }
}

std::string Table::ReadMemo(std::string_view ptr, const Field& f) {
  uint32_t block = 0;
  if (f.width == 4) {
    block = Le32(U(ptr.data()));
  } else {
    for (char c : ptr) {
      if (c >= '0' && c <= '9') {
        if (block > 100000000u) Corrupt("memo pointer of field " + f.name + " is not a number");
        block = block * 10 + static_cast<uint32_t>(c - '0');
      } else if (c != ' ' && c != 0) {
        Corrupt("memo pointer of field " + f.name + " is not a number");
      }
    }
  }
  if (block == 0 || memo_fd_ < 0) return {};
  uint64_t size = FileSize(memo_fd_);
  uint64_t at = static_cast<uint64_t>(block) * memo_block_size_;
  auto bad = [&](const std::string& what) -> Error {
    return Error(kMemoFileMissing, "Memo file is missing or invalid: " + memo_path_.string() +
                                       ": block " + std::to_string(block) + " of field " + f.name +
                                       " " + what);
  };
  if (memo_kind_ == 'F' || memo_kind_ == '4') {
    if (at + 8 > size) throw bad("lies past the end of the memo file");
    unsigned char h[8];
    ReadFully(memo_fd_, at, h, 8, memo_path_);
    uint64_t len;
    if (memo_kind_ == 'F') {
      len = Be32(h + 4);
    } else {
      uint32_t total = Le32(h + 4);
      if (h[0] != 0xFF || h[1] != 0xFF || total < 8) throw bad("has no block header");
      len = total - 8;
    }
    if (at + 8 + len > size) throw bad("runs past the end of the memo file");
    std::string out(static_cast<size_t>(len), '\0');
    if (len > 0) ReadFully(memo_fd_, at + 8, out.data(), out.size(), memo_path_);
    return out;
  }
  // dBase III: the text runs to the first end-of-text mark.
  if (at >= size) throw bad("lies past the end of the memo file");
  std::string out;
  char buf[512];
  while (at < size) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size - at));
    ReadFully(memo_fd_, at, buf, n, memo_path_);
    const char* end = static_cast<const char*>(std::memchr(buf, 0x1A, n));
    if (end) {
      out.append(buf, static_cast<size_t>(end - buf));
      return out;
    }
    out.append(buf, n);
    at += n;
  }
  return out;
}

void Table::RequireWritable() const {
  if (!writable_) {
    throw Error(kCannotUpdate, "Cannot update the table: " + path_.string() + " is read-only");
  }
}

void Table::RequireExclusive(const char* what) const {
  RequireWritable();
  if (mode_ != OpenMode::kExclusive) {
    throw Error(kExclusiveRequired,
                std::string(what) + " needs the table opened exclusively: " + path_.string());
  }
}

void Table::WriteAt(uint64_t offset, const void* data, size_t n) {
  WriteFully(fd_, offset, data, n, path_);
}

void Table::TouchDate() {
  if (date_touched_) return;
  unsigned char ymd[3];
  if (fixed_date_) {
    std::memcpy(ymd, last_update_, 3);
  } else {
    TodayYmd(ymd);
  }
  WriteAt(1, ymd, 3);
  date_touched_ = true;
}

void Table::SetLastUpdate(int year, int month, int day) {
  last_update_[0] = static_cast<unsigned char>((year - 1900) % 256);
  last_update_[1] = static_cast<unsigned char>(month);
  last_update_[2] = static_cast<unsigned char>(day);
  fixed_date_ = true;
  date_touched_ = false;
  if (writable_) TouchDate();
}

void Table::AppendRecord(std::string_view record) {
  RequireExclusive("Bulk loading");
  if (record.size() != record_length_) {
    throw Error(kInvalidArgument, "a record of " + std::to_string(record.size()) + " bytes for " +
                                      path_.string() + " whose records have " +
                                      std::to_string(record_length_));
  }
  if (count_ == UINT32_MAX) throw Error(kIoError, "the table is full: " + path_.string());
  // One block's room, taken once: growing by doubling would hold two buffers at the peak.
  if (pending_.capacity() < kAppendBlock + record_length_ + 1) {
    pending_.reserve(kAppendBlock + record_length_ + 1);
  }
  pending_.append(record);
  ++count_;
  if (pending_.size() >= kAppendBlock) FlushAppends();
}

void Table::FlushAppends() {
  if (pending_.empty()) return;
  uint32_t first = count_ - static_cast<uint32_t>(pending_.size() / record_length_) + 1;
  pending_.push_back('\x1A');
  try {
    WriteAt(header_length_ + static_cast<uint64_t>(first - 1) * record_length_, pending_.data(),
            pending_.size());
  } catch (...) {
    pending_.pop_back();
    throw;
  }
  pending_.clear();
  TouchDate();
  WriteHeaderCount();
}

void Table::WriteHeaderCount() {
  unsigned char c[4];
  PutLe32(c, count_);
  WriteAt(4, c, 4);
}

void Table::SetNullBit(char* record, int bit, bool on) const {
  unsigned char* b = U(record + null_flags_offset_ + bit / 8);
  if (on) {
    *b = static_cast<unsigned char>(*b | (1u << (bit % 8)));
  } else {
    *b = static_cast<unsigned char>(*b & ~(1u << (bit % 8)));
  }
}

void Table::EncodeField(int field, const Value& v, char* record) const {
  const Field& f = fields_[field];
  char* out = record + f.offset;
  size_t w = static_cast<size_t>(f.width);
  auto mismatch = [&]() -> Error {
    return Error(kDataTypeMismatch, "Data type mismatch: " + v.Debug() + " for field " + f.name +
                                        " " + TypeText(f) + " of " + path_.string());
  };
  if (v.is_null()) {
    if (!f.nullable) {
      throw Error(kFieldNullNotAllowed,
                  "Field " + f.name + " does not accept null values (" + path_.string() + ")");
    }
    bool binary = IsFixedBinary(f.type) || (IsMemoType(f.type) && f.width == 4);
    std::memset(out, binary ? 0 : ' ', w);
    SetNullBit(record, f.null_bit, true);
    if (f.varlen_bit >= 0) SetNullBit(record, f.varlen_bit, false);
    return;
  }
  if (f.null_bit >= 0) SetNullBit(record, f.null_bit, false);
  switch (f.type) {
    case type::kCharacter:
    case type::kVarchar:
    case type::kVarbinary: {
      if (!v.is_text()) throw mismatch();
      const std::string& s = v.text();
      size_t n = std::min(s.size(), w);
      std::memcpy(out, s.data(), n);
      std::memset(out + n, ' ', w - n);
      if (f.varlen_bit >= 0) {
        bool short_value = s.size() < w;
        if (short_value) {
          std::memset(out + n, 0, w - n);
          out[w - 1] = static_cast<char>(n);
        }
        SetNullBit(record, f.varlen_bit, short_value);
      }
      return;
    }
    case type::kNumeric:
    case type::kFloat: {
      if (!v.is_number()) throw mismatch();
      std::string s = v.number().Format(f.decimals);
      if (s.size() > w) {
        throw Error(kNumericOverflow, "Numeric overflow: " + s + " does not fit field " + f.name +
                                          " " + TypeText(f) + " of " + path_.string());
      }
      std::memset(out, ' ', w - s.size());
      std::memcpy(out + (w - s.size()), s.data(), s.size());
      return;
    }
    case type::kLogical:
      if (!v.is_logical()) throw mismatch();
      out[0] = v.logical() ? 'T' : 'F';
      return;
    case type::kDate: {
      Date d;
      if (v.is_date()) {
        d = v.date();
      } else if (v.is_datetime()) {
        d = Date{v.datetime().jd};
      } else {
        throw mismatch();
      }
      std::string s = DateToText(d);
      std::memcpy(out, s.data(), 8);
      return;
    }
    case type::kInteger: {
      if (!v.is_number()) throw mismatch();
      Number r = v.number().Round(0);
      double d = r.ToDouble();
      if (d > 2147483647.0 || d < -2147483648.0) {
        throw Error(kNumericOverflow,
                    "Numeric overflow: " + r.ToString() + " does not fit integer field " + f.name);
      }
      int32_t i = static_cast<int32_t>(r.exact() ? r.coefficient() : static_cast<int64_t>(d));
      PutLe32(U(out), static_cast<uint32_t>(i));
      return;
    }
    case type::kDouble: {
      if (!v.is_number()) throw mismatch();
      double d = v.number().ToDouble();
      std::memcpy(out, &d, 8);
      return;
    }
    case type::kCurrency: {
      if (!v.is_number()) throw mismatch();
      Number r = v.number().Round(4);
      int64_t c;
      if (r.exact() && r.scale() <= 4) {
        Number scaled = r * Number::Int(10000);
        if (!scaled.exact()) throw Error(kNumericOverflow, "Numeric overflow in field " + f.name);
        c = scaled.Round(0).coefficient();
      } else {
        throw Error(kNumericOverflow, "Numeric overflow in field " + f.name);
      }
      std::memcpy(out, &c, 8);
      return;
    }
    case type::kDateTime: {
      DateTime t;
      if (v.is_datetime()) {
        t = v.datetime();
      } else if (v.is_date()) {
        t = DateTime{v.date().jd, 0};
      } else {
        throw mismatch();
      }
      PutLe32(U(out), static_cast<uint32_t>(t.jd));
      PutLe32(U(out + 4), static_cast<uint32_t>(t.ms));
      return;
    }
    default:
      throw Error(kDataTypeMismatch, "field " + f.name + " cannot be written directly");
  }
}

uint32_t Table::WriteMemo(std::string_view data, uint32_t old_block) {
  if (data.empty()) return 0;
  if (memo_fd_ < 0) throw Error(kMemoFileMissing, "Memo file is missing: " + memo_path_.string());
  uint32_t bs = memo_block_size_;
  // See what other openers have allocated since we opened.
  unsigned char h[4];
  ReadFully(memo_fd_, 0, h, 4, memo_path_);
  memo_next_block_ = memo_kind_ == 'F' ? Be32(h) : Le32(h);
  if (memo_kind_ == 'F') {
    uint64_t needed = 8 + data.size();
    uint64_t blocks = (needed + bs - 1) / bs;
    uint32_t block = memo_next_block_;
    if (old_block != 0) {
      // A value that fits the blocks of the old one is written in their place.
      unsigned char oh[8];
      uint64_t at = static_cast<uint64_t>(old_block) * bs;
      if (at + 8 <= FileSize(memo_fd_)) {
        ReadFully(memo_fd_, at, oh, 8, memo_path_);
        uint64_t old_blocks = (8 + Be32(oh + 4) + bs - 1) / bs;
        if (old_blocks >= blocks && old_block < memo_next_block_) block = old_block;
      }
    }
    if (static_cast<uint64_t>(block) + blocks > 0xFFFFFFFFull) {
      throw Error(kIoError, "memo file is full: " + memo_path_.string());
    }
    std::string buf(static_cast<size_t>(blocks * bs), '\0');
    unsigned char* b = U(buf.data());
    PutBe32(b, 1);  // a text block
    PutBe32(b + 4, static_cast<uint32_t>(data.size()));
    std::memcpy(buf.data() + 8, data.data(), data.size());
    WriteFully(memo_fd_, static_cast<uint64_t>(block) * bs, buf.data(), buf.size(), memo_path_);
    if (block == memo_next_block_) {
      memo_next_block_ = static_cast<uint32_t>(block + blocks);
      PutBe32(h, memo_next_block_);
      WriteFully(memo_fd_, 0, h, 4, memo_path_);
    }
    return block;
  }
  // dBase memo files: always appended, ended by two end-of-text marks.
  uint32_t block = memo_next_block_;
  std::string buf(data);
  if (memo_kind_ == '4') {
    std::string hdr(8, '\0');
    hdr[0] = hdr[1] = static_cast<char>(0xFF);
    hdr[2] = 0x08;
    PutLe32(U(hdr.data() + 4), static_cast<uint32_t>(data.size() + 8));
    buf = hdr + buf;
  } else {
    buf += "\x1A\x1A";
  }
  size_t blocks = (buf.size() + bs - 1) / bs;
  buf.resize(blocks * bs, '\0');
  WriteFully(memo_fd_, static_cast<uint64_t>(block) * bs, buf.data(), buf.size(), memo_path_);
  memo_next_block_ = static_cast<uint32_t>(block + blocks);
  PutLe32(h, memo_next_block_);
  WriteFully(memo_fd_, 0, h, 4, memo_path_);
  return block;
}

namespace {
void EncodeMemoPointer(char* out, const Field& f, uint32_t block) {
  if (f.width == 4) {
    PutLe32(U(out), block);
    return;
  }
  std::memset(out, ' ', 10);
  if (block == 0) return;
  std::string s = std::to_string(block);
  std::memcpy(out + 10 - s.size(), s.data(), s.size());
}

uint32_t DecodeMemoPointer(const char* p, const Field& f) {
  if (f.width == 4) return Le32(U(p));
  uint32_t b = 0;
  for (int i = 0; i < 10; ++i) {
    if (p[i] >= '0' && p[i] <= '9') b = b * 10 + static_cast<uint32_t>(p[i] - '0');
  }
  return b;
}

void BlankField(char* rec, const Field& f) {
  char* out = rec + f.offset;
  size_t w = static_cast<size_t>(f.width);
  if (IsFixedBinary(f.type) || (IsMemoType(f.type) && f.width == 4)) {
    std::memset(out, 0, w);
  } else if (f.type == type::kLogical) {
    out[0] = 'F';
  } else {
    std::memset(out, ' ', w);
  }
}
}  // namespace

std::string Table::BlankRecord() const {
  std::string rec(record_length_, ' ');
  if (null_flags_offset_ >= 0) {
    std::memset(rec.data() + null_flags_offset_, 0, static_cast<size_t>(null_flags_width_));
  }
  for (const Field& f : fields_) BlankField(rec.data(), f);
  return rec;
}

uint32_t Table::AppendBlank() { return Append({}); }

uint32_t Table::Append(std::span<const Value> values) {
  RequireWritable();
  FlushAppends();
  if (values.size() > fields_.size()) {
    throw Error(kInvalidArgument, "more values than fields for " + path_.string());
  }
  std::string rec(record_length_, ' ');
  if (null_flags_offset_ >= 0) {
    std::memset(rec.data() + null_flags_offset_, 0, static_cast<size_t>(null_flags_width_));
  }
  for (size_t i = 0; i < fields_.size(); ++i) BlankField(rec.data(), fields_[i]);
  for (size_t i = 0; i < values.size(); ++i) {
    const Field& f = fields_[i];
    if (IsMemoType(f.type) && !values[i].is_null()) {
      if (!values[i].is_text()) EncodeField(static_cast<int>(i), values[i], rec.data());
      EncodeMemoPointer(rec.data() + f.offset, f, WriteMemo(values[i].text(), 0));
    } else {
      EncodeField(static_cast<int>(i), values[i], rec.data());
    }
  }
  // Another opener may have appended since we last looked.
  unsigned char c[4];
  ReadFully(fd_, 4, c, 4, path_);
  uint32_t on_disk = Le32(c);
  if (on_disk > count_) {
    uint64_t holds = (FileSize(fd_) - header_length_) / record_length_;
    count_ = static_cast<uint32_t>(std::min<uint64_t>(on_disk, holds));
  }
  if (count_ == UINT32_MAX) throw Error(kIoError, "the table is full: " + path_.string());
  uint32_t recno = count_ + 1;
  rec.push_back('\x1A');
  WriteAt(header_length_ + static_cast<uint64_t>(recno - 1) * record_length_, rec.data(),
          rec.size());
  count_ = recno;
  TouchDate();
  WriteHeaderCount();
  rec.pop_back();
  if (window_first_ != 0 && recno == window_first_ + window_count_ &&
      window_.size() < kWindowBytes) {
    window_.insert(window_.end(), rec.begin(), rec.end());
    ++window_count_;
  }
  return recno;
}

void Table::Put(uint32_t recno, int field, const Value& value) {
  RequireWritable();
  FlushAppends();
  std::string_view cur = Record(recno);
  std::string rec(cur);
  const Field& f = fields_[field];
  if (IsMemoType(f.type)) {
    uint32_t old = DecodeMemoPointer(rec.data() + f.offset, f);
    if (value.is_null()) {
      EncodeField(field, value, rec.data());
    } else {
      if (!value.is_text()) EncodeField(field, value, rec.data());
      if (f.null_bit >= 0) SetNullBit(rec.data(), f.null_bit, false);
      EncodeMemoPointer(rec.data() + f.offset, f, WriteMemo(value.text(), old));
    }
  } else {
    EncodeField(field, value, rec.data());
  }
  WriteAt(header_length_ + static_cast<uint64_t>(recno - 1) * record_length_, rec.data(),
          rec.size());
  TouchDate();
  if (window_first_ != 0 && recno >= window_first_ && recno < window_first_ + window_count_) {
    std::memcpy(window_.data() + static_cast<size_t>(recno - window_first_) * record_length_,
                rec.data(), rec.size());
  }
}

void Table::SetDeleted(uint32_t recno, bool deleted) {
  RequireWritable();
  FlushAppends();
  Record(recno);
  char flag = deleted ? '*' : ' ';
  WriteAt(header_length_ + static_cast<uint64_t>(recno - 1) * record_length_, &flag, 1);
  TouchDate();
  if (window_first_ != 0 && recno >= window_first_ && recno < window_first_ + window_count_) {
    window_[static_cast<size_t>(recno - window_first_) * record_length_] = flag;
  }
}

void Table::SetStructuralIndexFlag(bool on) {
  RequireWritable();
  uint8_t f = on ? (table_flags_ | kTableHasCdx) : (table_flags_ & ~kTableHasCdx);
  if (f == table_flags_) return;
  table_flags_ = f;
  WriteAt(28, &table_flags_, 1);
}

void Table::Pack() {
  RequireExclusive("Pack");
  RewriteWithout(true);
}

void Table::Zap() {
  RequireExclusive("Zap");
  RewriteWithout(false);
}

// Builds the new table file beside the old one, locks it, and renames it into place; the old file
// stays whole until the rename. Memo blocks keep their numbers, so the memo file is not rewritten
// by Pack; Zap starts a fresh memo file after the table has been replaced (a table with no records
// points at no block, so a failure between the two leaves a consistent pair).
void Table::RewriteWithout(bool keep_records) {
  FlushAppends();
  std::string hdr(header_length_, '\0');
  ReadFully(fd_, 0, hdr.data(), header_length_, path_);
  fs::Path tmp = path_;
  tmp += ".rewrite";
  bool tmp_writable = false;
  int nfd = -1;
  try {
    int raw = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (raw < 0) {
      throw Error(OpenErrorCode(errno),
                  "cannot write " + tmp.string() + ": " + std::strerror(errno));
    }
    ::close(raw);
    nfd = OpenLocked(tmp, OpenMode::kExclusive, tmp_writable);
    uint32_t kept = 0;
    uint64_t out = header_length_;
    if (keep_records) {
      std::string chunk;
      for (uint32_t r = 1; r <= count_; ++r) {
        std::string_view rec = Record(r);
        if (IsDeleted(rec)) continue;
        chunk.append(rec);
        ++kept;
        if (chunk.size() >= kWindowBytes) {
          WriteFully(nfd, out, chunk.data(), chunk.size(), tmp);
          out += chunk.size();
          chunk.clear();
        }
      }
      chunk.push_back('\x1A');
      WriteFully(nfd, out, chunk.data(), chunk.size(), tmp);
    } else {
      char eof = '\x1A';
      WriteFully(nfd, out, &eof, 1, tmp);
    }
    PutLe32(U(hdr.data() + 4), kept);
    TodayYmd(U(hdr.data() + 1));
    WriteFully(nfd, 0, hdr.data(), hdr.size(), tmp);
    if (fsync(nfd) != 0) throw Error(kIoError, "cannot write " + tmp.string());
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
      throw Error(kIoError, "cannot replace " + path_.string() + ": " + std::strerror(errno));
    }
    ::close(fd_);
    fd_ = nfd;
    nfd = -1;
    count_ = kept;
    file_size_ = FileSize(fd_);
    window_first_ = 0;
    window_count_ = 0;
    date_touched_ = true;
  } catch (...) {
    if (nfd >= 0) ::close(nfd);
    std::remove(tmp.c_str());
    throw;
  }
  if (!keep_records && memo_fd_ >= 0 && memo_kind_ == 'F') {
    std::string mh(kFptHeader, '\0');
    uint32_t first = (kFptHeader + memo_block_size_ - 1) / memo_block_size_;
    PutBe32(U(mh.data()), first);
    mh[6] = static_cast<char>((memo_block_size_ >> 8) & 0xFF);
    mh[7] = static_cast<char>(memo_block_size_ & 0xFF);
    fs::Path mtmp = memo_path_;
    mtmp += ".rewrite";
    int mfd = ::open(mtmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mfd < 0) throw Error(kIoError, "cannot write " + mtmp.string());
    try {
      WriteFully(mfd, 0, mh.data(), mh.size(), mtmp);
      if (fsync(mfd) != 0 || std::rename(mtmp.c_str(), memo_path_.c_str()) != 0) {
        throw Error(kIoError, "cannot replace " + memo_path_.string());
      }
    } catch (...) {
      ::close(mfd);
      std::remove(mtmp.c_str());
      throw;
    }
    ::close(memo_fd_);
    memo_fd_ = mfd;
    memo_next_block_ = first;
  }
}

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
    switch (f.type) {
      case type::kCharacter:
        if (s.width < 1 || s.width > 254) throw invalid("field " + s.name + " needs width 1..254");
        break;
      case type::kNumeric:
      case type::kFloat:
        if (s.width < 1 || s.width > 20) throw invalid("field " + s.name + " needs width 1..20");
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
        f.decimals = f.type == type::kDouble ? std::clamp(s.decimals, 0, 18) : 0;
        break;
      case type::kMemo:
      case type::kGeneral:
      case type::kBlob:
        f.width = 4;
        memo = true;
        break;
      default:
        throw invalid(std::string("field ") + s.name +
                      " has a type this engine does not create: " + s.type);
    }
    nulls = nulls || f.nullable;
    f.offset = static_cast<int>(offset);
    offset += static_cast<uint32_t>(f.width);
    fields.push_back(std::move(f));
  }
  uint8_t version = options.version ? options.version : ((memo || nulls) ? 0x30 : 0x03);
  if (version != 0x30 && version != 0x03) throw invalid("version byte must be 0x03 or 0x30");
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
  uint32_t nf_width = static_cast<uint32_t>((nullable_count + 7) / 8);
  uint32_t record_length = offset + nf_width;
  if (record_length > kMaxRecordLength) {
    throw invalid("records of " + std::to_string(record_length) + " bytes are too long");
  }
  bool vfp = version == 0x30;
  uint32_t header_length =
      static_cast<uint32_t>(32 + kFieldDescriptor * total_fields + 1 + (vfp ? kBacklinkSize : 0));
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
    if (f.binary || (IsMemoType(f.type) && f.type != type::kMemo)) flags |= kFlagBinary;
    d[18] = flags;
    if (f.nullable) f.null_bit = bit++;
    pos += kFieldDescriptor;
  }
  if (nullable_count) {
    unsigned char* d = h + pos;
    std::memcpy(d, "_NullFlags", 10);
    d[11] = static_cast<unsigned char>(type::kNullFlags);
    PutLe32(d + 12, offset);
    d[16] = static_cast<unsigned char>(nf_width);
    d[18] = kFlagSystem | kFlagBinary;
    pos += kFieldDescriptor;
  }
  h[pos] = 0x0D;
  if (vfp) {
    size_t n = std::min(options.backlink.size(), kBacklinkSize);
    std::memcpy(h + pos + 1, options.backlink.data(), n);
  }
  hdr.push_back('\x1A');

  std::unique_ptr<Table> t(new Table());
  t->path_ = resolved;
  t->mode_ = OpenMode::kExclusive;
  t->fd_ = OpenLocked(resolved, OpenMode::kExclusive, t->writable_, O_CREAT);
  if (!t->writable_) throw Error(kAccessDenied, "File access is denied: " + resolved.string());
  if (ftruncate(t->fd_, 0) != 0) throw Error(kIoError, "cannot write " + resolved.string());
  WriteFully(t->fd_, 0, hdr.data(), hdr.size(), resolved);
  if (memo) {
    uint32_t bs = options.memo_block_size ? options.memo_block_size : 64;
    if (bs > 0xFFFF) throw invalid("memo block size over 65535");
    std::string mh(kFptHeader, '\0');
    PutBe32(U(mh.data()), (kFptHeader + bs - 1) / bs);
    mh[6] = static_cast<char>((bs >> 8) & 0xFF);
    mh[7] = static_cast<char>(bs & 0xFF);
    fs::Path mp = MemoPathFor(resolved, ".fpt");
    int mfd = ::open(mp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (mfd < 0) throw Error(OpenErrorCode(errno), "cannot write " + mp.string());
    WriteFully(mfd, 0, mh.data(), mh.size(), mp);
    ::close(mfd);
  }
  t->LoadHeader();
  t->OpenMemo();
  return t;
}

}  // namespace velk::engine::dbf

// The conversion a user of a SQL peer needs before importing the survey's dBase tables: each table
// as a CSV file with a header line of its field names, written as directly as a small program can.
//
//   dbf2csv OUT_DIR TABLE.dbf...     writes OUT_DIR/NAME.csv for each table NAME.dbf
//
// Character fields lose their trailing blanks, numbers their padding; logicals become T or F and
// dates YYYY-MM-DD (blank dates and numbers an empty value). Deleted records and hidden system
// fields are left out. A text holding a comma, a quote or a line break is quoted.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/support/dbf_bytes.h"

namespace {

using velk::bench::DbfBytes;
using velk::bench::DbfField;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

void AppendText(std::string& out, std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += v;
    return;
  }
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void Convert(const std::filesystem::path& out_dir, const std::filesystem::path& table) {
  DbfBytes t(table.string());
  std::vector<DbfField> fields;
  for (const DbfField& f : t.fields()) {
    if (!(f.flags & 0x01)) fields.push_back(f);
  }
  const std::string name = table.stem().string();
  std::FILE* out = std::fopen((out_dir / (name + ".csv")).c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + (out_dir / (name + ".csv")).string());
  std::string buffer;
  buffer.reserve(1 << 20);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) buffer += ',';
    for (char c : fields[i].name)
      buffer += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  buffer += '\n';
  t.Scan([&](const char* rec) {
    if (rec[0] == '*') return;
    for (size_t i = 0; i < fields.size(); ++i) {
      const DbfField& f = fields[i];
      if (i) buffer += ',';
      const std::string_view bytes(rec + f.offset, f.width);
      switch (f.type) {
        case 'C':
          AppendText(buffer, Trim(bytes));
          break;
        case 'L':
          buffer += (bytes[0] == 'T' || bytes[0] == 't' || bytes[0] == 'Y' || bytes[0] == 'y')
                        ? 'T'
                        : 'F';
          break;
        case 'D':
          if (Trim(bytes).size() == 8) {
            buffer.append(bytes.substr(0, 4)).append("-").append(bytes.substr(4, 2));
            buffer.append("-").append(bytes.substr(6, 2));
          }
          break;
        default:
          buffer += Trim(bytes);
      }
    }
    buffer += '\n';
    if (buffer.size() > (1 << 20) - 4096) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  });
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) throw std::runtime_error("cannot write " + name + ".csv");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: dbf2csv OUT_DIR TABLE.dbf...\n", stderr);
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    for (int i = 2; i < argc; ++i) Convert(argv[1], argv[i]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbf2csv: %s\n", e.what());
    return 1;
  }
  return 0;
}

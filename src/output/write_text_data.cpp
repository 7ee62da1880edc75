#include <algorithm>
#include <fstream>

#include "engine/error.h"
#include "engine/fs/fs.h"
#include "frame/text.h"
#include "output/line_file.h"
#include "output/useroptions.h"

namespace velk::output {
namespace {

struct Column {
  int index = 0;
  char type = 'C';
  size_t width = 0;
  int decimals = 0;
};

// A number right-aligned in the width with the column's decimals; asterisks when it does not fit.
void PutNumber(std::string& line, const engine::Value& v, const Column& c) {
  std::string digits = v.is_number() ? v.number().Format(c.decimals) : std::string();
  if (digits.size() > c.width) digits.assign(c.width, '*');
  line.append(c.width - digits.size(), ' ');
  line += digits;
}

void PutText(std::string& line, std::string_view text, const Column& c) {
  if (text.size() >= c.width) {
    line.append(text.substr(0, c.width));
  } else {
    line.append(text);
    line.append(c.width - text.size(), ' ');
  }
}

void PutValue(std::string& line, const engine::Value& v, const Column& c) {
  switch (c.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
      PutNumber(line, v, c);
      return;
    case 'L':
      PutText(line, v.is_logical() ? (v.logical() ? "T" : "F") : "", c);
      return;
    case 'D':
      PutText(line, v.is_date() ? engine::DateToText(v.date()) : std::string(), c);
      return;
    default:
      PutText(line, v.is_text() ? std::string_view(v.text()) : std::string_view(), c);
  }
}

}  // namespace

void WriteTextData(frame::Program& p, std::string_view alias, std::string_view path) {
  engine::WorkArea& t = p.session.Area(alias);
  std::vector<Column> columns;
  size_t width = 0;
  const std::vector<engine::ColumnInfo>& info = t.columns();
  for (size_t i = 0; i < info.size(); ++i) {
    const engine::ColumnInfo& f = info[i];
    const size_t w = static_cast<size_t>(std::max(f.width, 0));
    columns.push_back(
        {.index = static_cast<int>(i), .type = f.type, .width = w, .decimals = f.decimals});
    width += w;
  }
  DeleteOldFile(path);
  const engine::fs::Path file = engine::fs::Resolve(frame::ToPath(path));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::string line;
  line.reserve(width + 2);
  const uint32_t recno = t.Eof() ? 0 : t.Recno();
  for (uint32_t n = 1; n <= t.RecCount() && out; ++n) {
    t.Go(n);
    if (t.Deleted()) continue;
    line.clear();
    for (const Column& c : columns) PutValue(line, t.Get(c.index), c);
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  if (recno != 0) t.Go(recno);
  out.flush();
  if (!out) {
    throw engine::Error(engine::kIoError, "Error writing the text data file " + std::string(path));
  }
}

}  // namespace velk::output

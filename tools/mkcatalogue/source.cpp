#include "tools/mkcatalogue/source.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace velk::tools::catalogue {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool ValidName(std::string_view n) {
  if (n.empty() || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    out.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return out;
}

}  // namespace

int TableSource::FieldIndex(std::string_view field) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (EqualsNoCase(fields[i].name, field)) return static_cast<int>(i);
  }
  return -1;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw SourceError(p.string() + ": cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::vector<std::string>> ParseCsv(std::string_view text, const std::string& where,
                                               std::vector<int>* lines) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string value;
  int line = 1;
  int record_line = 1;
  size_t i = 0;
  bool at_record_start = true;
  auto end_record = [&]() {
    record.push_back(std::move(value));
    value.clear();
    records.push_back(std::move(record));
    record.clear();
    if (lines != nullptr) lines->push_back(record_line);
    at_record_start = true;
  };
  while (i < text.size()) {
    if (at_record_start) {
      record_line = line;
      at_record_start = false;
    }
    char c = text[i];
    if (c == '"' && value.empty()) {
      // A quoted value runs to the next lone quote; doubled quotes stand for one.
      ++i;
      while (true) {
        if (i >= text.size()) {
          throw SourceError(where + " line " + std::to_string(record_line) +
                            ": quoted value is not closed");
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\n') ++line;
        value += text[i++];
      }
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        throw SourceError(where + " line " + std::to_string(line) +
                          ": text after the closing quote of a value");
      }
      continue;
    }
    if (c == ',') {
      record.push_back(std::move(value));
      value.clear();
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      end_record();
      i += 2;
      ++line;
    } else if (c == '\n') {
      end_record();
      ++i;
      ++line;
    } else if (c == '"') {
      throw SourceError(where + " line " + std::to_string(line) +
                        ": a quote inside an unquoted value");
    } else {
      value += c;
      ++i;
    }
  }
  if (!at_record_start) end_record();
  return records;
}

FieldDecl ParseFieldDecl(std::string_view text, const std::string& where) {
  auto bad = [&](const std::string& why) {
    return SourceError(where + ": header field '" + std::string(text) + "' " + why);
  };
  FieldDecl f;
  size_t sp = text.find(' ');
  if (sp == std::string_view::npos) throw bad("has no type");
  f.name = std::string(text.substr(0, sp));
  if (!ValidName(f.name)) throw bad("has an invalid name");
  std::string_view rest = text.substr(sp + 1);
  if (rest.empty()) throw bad("has no type");
  f.type = rest[0];
  if (std::string_view("CNLDMI").find(f.type) == std::string_view::npos) {
    throw bad("has an unknown type");
  }
  rest.remove_prefix(1);
  if (!rest.empty() && rest[0] == '(') {
    size_t close = rest.find(')');
    if (close == std::string_view::npos) throw bad("has an unclosed size");
    std::string size(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    size_t comma = size.find(',');
    auto number = [&](const std::string& s) {
      if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) {
        throw bad("has an invalid size");
      }
      return std::stoi(s);
    };
    f.width = number(size.substr(0, comma));
    if (comma != std::string::npos) f.decimals = number(size.substr(comma + 1));
  }
  if (rest.starts_with(" NULL")) {
    f.nullable = true;
    rest.remove_prefix(5);
  }
  if (rest.starts_with(" DEFAULT ")) {
    f.default_expr = std::string(rest.substr(9));
    rest = {};
  }
  if (!rest.empty()) throw bad("has unexpected text '" + std::string(rest) + "'");
  bool sized = f.type == 'C' || f.type == 'N';
  if (sized && f.width == 0) throw bad("needs a width");
  if (!sized && f.width != 0) throw bad("takes no width");
  if (f.type == 'C' && (f.width > 254 || f.decimals != 0)) throw bad("has an invalid size");
  if (f.type == 'N' && (f.width > 20 || (f.decimals > 0 && f.decimals > f.width - 2))) {
    throw bad("has an invalid size");
  }
  return f;
}

TableSource ReadTableSource(const std::filesystem::path& csv_file) {
  TableSource t;
  t.path = csv_file;
  t.name = csv_file.stem().string();
  const std::string where = csv_file.string();
  std::string text = ReadFile(csv_file);
  if (text.starts_with("\xEF\xBB\xBF"))
    throw SourceError(where + ": starts with a byte order mark");
  std::vector<int> lines;
  auto records = ParseCsv(text, where, &lines);
  if (records.empty()) throw SourceError(where + ": no header row");
  for (const std::string& h : records[0]) t.fields.push_back(ParseFieldDecl(h, where));
  for (size_t i = 0; i < t.fields.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (EqualsNoCase(t.fields[i].name, t.fields[j].name)) {
        throw SourceError(where + ": field " + t.fields[i].name + " is declared twice");
      }
    }
  }
  for (size_t r = 1; r < records.size(); ++r) {
    if (records[r].size() != t.fields.size()) {
      throw SourceError(where + " line " + std::to_string(lines[r]) + ": " +
                        std::to_string(records[r].size()) + " values for " +
                        std::to_string(t.fields.size()) + " fields");
    }
    t.rows.push_back(std::move(records[r]));
    t.lines.push_back(lines[r]);
  }
  return t;
}

std::vector<TagDecl> ReadTags(const std::filesystem::path& csv_file) {
  std::filesystem::path p = csv_file;
  p.replace_extension(".tags");
  std::vector<TagDecl> tags;
  if (!std::filesystem::exists(p)) return tags;
  std::istringstream in(ReadFile(p));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    auto where = [&]() { return p.string() + " line " + std::to_string(n); };
    auto parts = SplitTabs(line);
    if (parts.size() < 2 || parts[1].empty() || !ValidName(parts[0]) || parts[0].size() > 10) {
      throw SourceError(where() + ": expected tagname<TAB>key expression");
    }
    TagDecl t{.name = parts[0], .key = parts[1]};
    size_t k = 2;
    if (k < parts.size() && parts[k] == "DESCENDING") {
      t.descending = true;
      ++k;
    }
    if (k < parts.size() && parts[k].starts_with("FOR ")) {
      t.for_expr = parts[k].substr(4);
      ++k;
    }
    if (k != parts.size()) throw SourceError(where() + ": unexpected '" + parts[k] + "'");
    tags.push_back(std::move(t));
  }
  return tags;
}

}  // namespace velk::tools::catalogue

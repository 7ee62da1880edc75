#include "tools/mkcatalogue/bitmap.h"

#include <array>
#include <optional>
#include <sstream>

#include "tools/mkcatalogue/source.h"

namespace velk::tools::catalogue {
namespace {

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Picture ParsePicture(std::string_view text, const std::string& where) {
  std::array<std::optional<uint32_t>, 256> palette{};
  palette[static_cast<unsigned char>('.')] = kButtonFace;
  std::istringstream in{std::string(text)};
  std::string line;
  int n = 0;
  auto fail = [&](const std::string& why) {
    return SourceError(where + " line " + std::to_string(n) + ": " + why);
  };
  bool in_palette = true;
  Picture p;
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_palette) {
      if (line.empty()) {
        in_palette = false;
        continue;
      }
      if (line.size() != 9 || line[1] != ' ' || line[2] != '#') {
        throw fail("palette line is not \"<char> #rrggbb\"");
      }
      uint32_t rgb = 0;
      for (int i = 3; i < 9; ++i) {
        int d = HexDigit(line[static_cast<size_t>(i)]);
        if (d < 0) throw fail("palette line is not \"<char> #rrggbb\"");
        rgb = rgb * 16 + static_cast<uint32_t>(d);
      }
      auto& slot = palette[static_cast<unsigned char>(line[0])];
      if (slot) throw fail(std::string("colour '") + line[0] + "' defined twice or for '.'");
      slot = rgb;
      continue;
    }
    if (line.empty()) continue;
    if (p.width == 0) p.width = static_cast<int>(line.size());
    if (static_cast<int>(line.size()) != p.width) throw fail("row of another length");
    for (char c : line) {
      const auto& slot = palette[static_cast<unsigned char>(c)];
      if (!slot) throw fail(std::string("character '") + c + "' is not in the palette");
      p.pixels.push_back(*slot);
    }
    ++p.height;
  }
  if (p.height == 0) throw SourceError(where + ": no picture rows");
  return p;
}

std::string EncodeBmp(const Picture& p) {
  const uint32_t row_bytes = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
  const uint32_t image = row_bytes * static_cast<uint32_t>(p.height);
  const uint32_t offset = 14 + 40;
  std::string out;
  out.reserve(offset + image);
  out += "BM";
  PutLe(out, offset + image, 4);
  PutLe(out, 0, 4);  // reserved
  PutLe(out, offset, 4);
  PutLe(out, 40, 4);  // BITMAPINFOHEADER
  PutLe(out, static_cast<uint32_t>(p.width), 4);
  PutLe(out, static_cast<uint32_t>(p.height), 4);  // positive: bottom-up
  PutLe(out, 1, 2);                                // planes
  PutLe(out, 24, 2);                               // bits per pixel
  PutLe(out, 0, 4);                                // BI_RGB
  PutLe(out, image, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);  // colours used
  PutLe(out, 0, 4);  // important colours
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      uint32_t rgb = p.pixels[static_cast<size_t>(y * p.width + x)];
      out += static_cast<char>(rgb & 0xFF);  // stored blue, green, red
      out += static_cast<char>((rgb >> 8) & 0xFF);
      out += static_cast<char>((rgb >> 16) & 0xFF);
    }
    for (uint32_t pad = static_cast<uint32_t>(p.width) * 3; pad < row_bytes; ++pad) out += '\0';
  }
  return out;
}

}  // namespace velk::tools::catalogue

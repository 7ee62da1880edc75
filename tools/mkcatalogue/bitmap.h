#pragma once
// Pictures of the catalogue: a palette text (catalogue/README.md §4) turned into an uncompressed
// 24-bit Windows bitmap (BITMAPFILEHEADER + BITMAPINFOHEADER, rows bottom-up, each padded to four
// bytes). `.` is the background and is painted in the button face colour, which the toolbar takes
// as transparent.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::tools::catalogue {

inline constexpr uint32_t kButtonFace = 0xC0C0C0;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
};

// Throws SourceError naming `where` and the line for a malformed text: a palette line that is not
// "<char> #rrggbb", a colour defined twice or for `.`, rows of unequal length, an undefined
// character, no rows.
Picture ParsePicture(std::string_view text, const std::string& where);

// The bytes of the .bmp file.
std::string EncodeBmp(const Picture& p);

}  // namespace velk::tools::catalogue

// Feeds arbitrary bytes to the compound index reader: it must raise engine::Error for anything
// it cannot read, and never crash, hang or read outside the buffer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/error.h"
#include "engine/index/cdx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using velk::engine::index::CdxReader;
  try {
    const CdxReader r =
        CdxReader::FromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.cdx");
    // A directory may name the same tag many times; a few tags show every path of the walk.
    for (size_t i = 0; i < r.tags().size() && i < 8; ++i) {
      r.ReadEntries(i, ' ');
      r.ReadEntries(i, '\0');
    }
  } catch (const velk::engine::Error&) {
  }
  return 0;
}

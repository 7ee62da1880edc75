#pragma once
// Offsets and flags of the compound index layout shared by the writer and the reader
// (docs/formats/cdx.md). Internal to the index folder.

#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"

namespace velk::engine::index::cdx {

using bytes::Be32;
using bytes::Le16;
using bytes::Le32;
using bytes::PutBe32;
using bytes::PutLe16;
using bytes::PutLe32;

inline constexpr size_t kPage = 512;
inline constexpr size_t kHeaderSize = 2 * kPage;  // a tag header and its expression pool
inline constexpr uint32_t kNone = 0xFFFFFFFF;     // "no page" in pointers
inline constexpr size_t kTagNameLength = 10;      // key length of the tag directory

// Header page.
inline constexpr size_t kHdrRoot = 0, kHdrFreeList = 4, kHdrVersion = 8, kHdrKeyLength = 12,
                        kHdrOptions = 14, kHdrSignature = 15, kHdrOrder = 502, kHdrPoolLength = 504,
                        kHdrForLength = 506, kHdrKeyExprLength = 510, kHdrPool = 512;
inline constexpr uint8_t kOptUnique = 0x01, kOptFor = 0x08, kOptCompact = 0x20, kOptCompound = 0x40;
inline constexpr size_t kPoolSize = kHeaderSize - kHdrPool;
// In the tag directory's header only: the stamp of the table the file was written for, its length
// in byte 16 (bytes 17-19 zero) and its bytes from byte 20.
inline constexpr size_t kHdrStampLength = 16, kHdrStamp = 20, kMaxStamp = 64;

// Node pages.
inline constexpr size_t kNodeAttr = 0, kNodeCount = 2, kNodeLeft = 4, kNodeRight = 8;
inline constexpr uint16_t kAttrRoot = 0x01, kAttrLeaf = 0x02;
inline constexpr size_t kInteriorData = 12;
inline constexpr size_t kInteriorSpace = kPage - kInteriorData;  // 500
inline constexpr size_t kLeafFree = 12, kLeafRecMask = 14, kLeafDupMask = 18, kLeafTrailMask = 19,
                        kLeafRecBits = 20, kLeafDupBits = 21, kLeafTrailBits = 22,
                        kLeafEntryBytes = 23, kLeafData = 24;
inline constexpr size_t kLeafSpace = kPage - kLeafData;  // 488

}  // namespace velk::engine::index::cdx

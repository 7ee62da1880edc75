// An index file is read by the pages its trees reach, not by its size: a file that claims far more
// bytes than its trees hold (sparse here, so it takes no disk) costs the pages read, and running
// out of memory while reading one is the damaged-index error, after which the table opens in
// record order.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <set>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/session/session.h"
#include "testing/temp_dir.h"

namespace velk::engine {
namespace {

// Counts the bytes read from index files, or fails those reads as if memory had run out.
class IndexReadOs : public fs::Os {
 public:
  bool out_of_memory = false;
  uint64_t index_bytes = 0;

  int Open(const fs::Path& path, int flags, int mode) override {
    int fd = Os::Open(path, flags, mode);
    if (fd >= 0 && fs::EqualsNoCase(path.extension().string(), ".cdx")) index_fds_.insert(fd);
    return fd;
  }
  int Close(int fd) override {
    index_fds_.erase(fd);
    return Os::Close(fd);
  }
  ssize_t PRead(int fd, void* buf, size_t n, uint64_t offset) override {
    if (index_fds_.count(fd)) {
      if (out_of_memory) throw std::bad_alloc();
      index_bytes += n;
    }
    return Os::PRead(fd, buf, n, offset);
  }

 private:
  std::set<int> index_fds_;
};

TEST(CdxSizedReads, ReadsOnlyThePagesItsTreesReach) {
  test::TempDir dir;
  {
    auto t = dbf::Table::Create(dir.path() / "t.dbf",
                                std::vector<dbf::FieldSpec>{{.name = "code", .width = 4}});
    for (const char* c : {"b", "a", "c"}) t->Append({{Value::Text(c)}});
  }
  Session s;
  s.set_default_dir(dir.path());
  s.Use("t", {.mode = dbf::OpenMode::kExclusive}).IndexOn("code", "code", false, {}, true, {});
  s.Close("t");
  const fs::Path cdx = dir.path() / "t.cdx";
  const uint64_t written = std::filesystem::file_size(cdx);
  std::filesystem::resize_file(cdx, uint64_t{256} << 20);

  IndexReadOs os;
  {
    fs::ScopedOs scoped(os);
    WorkArea& a = s.Use("t");
    a.SetOrder("code");
    a.GoTop();
    EXPECT_EQ(a.Get("code"), Value::Text("a   "));
    s.Close("t");
  }
  EXPECT_GT(os.index_bytes, 0u);
  EXPECT_LE(os.index_bytes, 4 * written) << "the reader read what the file's size claims";

  os.out_of_memory = true;
  fs::ScopedOs scoped(os);
  WorkArea& a = s.Use("t");
  int n = 0;
  for (a.GoTop(); !a.Eof(); a.Skip()) ++n;
  EXPECT_EQ(n, 3);
  try {
    a.SetOrder("code");
    FAIL() << "a tag of an unreadable index file was set";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kTagNotFound);
    EXPECT_NE(std::string(e.what()).find("memory"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velk::engine

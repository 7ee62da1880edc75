// libFuzzer target for opening a saved query set and running it.
//
// An input is the six files of a set, each as a 4-byte little-endian length and that many bytes, in
// the order .SPT, .SQT, .SYT, z.CDX, .SRT, .SOT; a missing or empty member is a file the set does
// not have. (The seeds are the sets of the save-and-open tests, packed so by their disabled
// WriteFuzzSeeds case.) The set is opened as Open does on the demo program, and when it opens,
// its query is run through View Results and Submit, which builds and executes its commands over
// the demo survey. The program may refuse anything with a message or an error; a crash, a
// sanitizer report or a hang is a fault.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "definition/install.h"
#include "definition/query_screens.h"
#include "definition/testing/demo.h"
#include "frame/program.h"
#include "frame/screen.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "generation/run_control.h"
#include "generation/testing/run_outputs.h"
#include "queryfiles/install.h"
#include "queryfiles/open_query.h"
#include "queryfiles/save_commands.h"

namespace {

namespace fs = std::filesystem;
using namespace velk;

constexpr const char* kEndings[] = {".SPT", ".SQT", ".SYT", "z.CDX", ".SRT", ".SOT"};

// Every question answered Yes, every other box OK, the file dialog given the fuzzed set once.
class FuzzScreen : public frame::Screen {
 public:
  std::optional<std::string> file;
  bool opened = false;
  int ShowMessage(const frame::MessageBox& box) override {
    if (box.code == "I00003") opened = true;
    return box.buttons == frame::Buttons::kYesNo ? frame::kAnswerYes : frame::kAnswerOk;
  }
  void ShowWaitWindow(std::string_view) override {}
  void ShowStatus(std::string_view, std::string_view) override {}
  void HideStatus() override {}
  bool StatusVisible() const override { return false; }
  void PlaceStatus(const frame::StatusPlacement&) override {}
  std::optional<std::string> GetDirectory(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> GetFile(const frame::FileDialog&) override {
    return std::exchange(file, std::nullopt);
  }
  bool ShowFatalError(const frame::FatalError&) override { return true; }
  void SizeMainWindow(int, int) override {}
};

struct Demo {
  fs::path root, programdir, querydir;
  FuzzScreen screen;
  std::unique_ptr<frame::Program> p;
  std::unique_ptr<definition::QueryScreens> q;

  Demo() {
    std::string tmpl = (fs::temp_directory_path() / "velk-query-set-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    root = tmpl;
    programdir = root / "program";
    querydir = root / "queries";
    fs::copy(definition::testing::BuiltProgram(definition::testing::Data::kFull), programdir,
             fs::copy_options::recursive);
    fs::create_directories(querydir);
    p = std::make_unique<frame::Program>(programdir, screen);
    p->testenvironment = true;
    q = std::make_unique<definition::QueryScreens>(*p);
    if (frame::WindowSetLoad(*p) != frame::LoadResult::kLoaded) std::abort();
    definition::Install(*q);
    queryfiles::Install(*q);
    generation::Install(*p, std::make_shared<generation::testing::ScriptedOutputs>());
    frame::WindowSetInit(*p);
  }
  ~Demo() {
    frame::ReleaseWindowSet(*p);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Demo& TheDemo() {
  static Demo demo;
  return demo;
}

uint32_t ReadLength(const uint8_t* data, size_t size, size_t& at) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i, ++at) {
    if (at < size) n |= uint32_t(data[at]) << (8 * i);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Demo& demo = TheDemo();
  size_t at = 0;
  for (const char* ending : kEndings) {
    const fs::path file = demo.querydir / (std::string("fz") + ending);
    std::error_code ec;
    fs::remove(file, ec);
    const uint32_t n = ReadLength(data, size, at);
    if (at >= size || n == 0) continue;
    const size_t take = std::min<size_t>(n, size - at);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(take));
    at += take;
  }
  demo.screen.opened = false;
  demo.screen.file = *frame::PathText(demo.querydir / "fz.SQT");
  try {
    queryfiles::cmdopenquery_Click(*demo.q);
    // View Results, then Submit, as the shell's runquery does.
    frame::Program& p = *demo.p;
    if (demo.screen.opened && !p.g.gcnewquery.empty()) {
      queryfiles::cmdviewresults_Click(p, {.show_options = [&p] {
                                         if (p.services.submitquery) p.services.submitquery();
                                       }});
    }
  } catch (const std::exception&) {
    // A refusal by exception is no memory fault; the sanitizers report those.
  }
  return 0;
}

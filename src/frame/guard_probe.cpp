// A copy of the program's start for the single-copy guard test, run as a process of its own:
//   velk_guard_probe <programdir>
// starts as the program does (guard, data directory check, window set), prints each message code
// it shows and "running" once the window set is open, then waits for a line on its input before it
// quits. At an I00027 prompt it prints "prompt", waits for a line, and answers Cancel.
// Exit status: 0 after a quit, 3 when another copy runs, 4 after Cancel, 5 after a failure.

#include <iostream>
#include <string>

#include "frame/program.h"
#include "frame/quit.h"
#include "frame/screen.h"
#include "frame/startup.h"
#include "frame/window_set.h"

namespace {

using namespace velk::frame;

void WaitForLine() {
  std::string line;
  std::getline(std::cin, line);
}

class PrintingScreen : public Screen {
 public:
  int ShowMessage(const MessageBox& box) override {
    std::cout << box.code << std::endl;
    if (box.code == "I00027") {
      std::cout << "prompt" << std::endl;
      WaitForLine();
    }
    return box.buttons == Buttons::kOk ? kAnswerOk : kAnswerCancel;
  }
  void ShowWaitWindow(std::string_view) override {}
  void ShowStatus(std::string_view, std::string_view) override {}
  void HideStatus() override {}
  bool StatusVisible() const override { return false; }
  void PlaceStatus(const StatusPlacement&) override {}
  std::optional<std::string> GetDirectory(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> GetFile(const FileDialog&) override { return std::nullopt; }
  bool ShowFatalError(const FatalError& e) override {
    std::cout << "fatal " << e.number << " " << e.message << std::endl;
    return true;
  }
  void SizeMainWindow(int, int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  PrintingScreen screen;
  Program p(argv[1], screen);
  switch (startup(p)) {
    case StartupResult::kAnotherCopy:
      return 3;
    case StartupResult::kCancelled:
      return 4;
    case StartupResult::kFailed:
      return 5;
    case StartupResult::kOpenWindowSet:
      break;
  }
  if (WindowSetLoad(p) != LoadResult::kLoaded) {
    ReleaseWindowSet(p);
    return 5;
  }
  WindowSetInit(p);
  std::cout << "running" << std::endl;
  WaitForLine();
  return cmdquitsys_Click(p) ? 0 : 5;
}

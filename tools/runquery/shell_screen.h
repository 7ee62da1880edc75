#pragma once
// The screen of the shell tools that run the program's logic without windows (runquery, the
// query-run benchmark's helper): every message and status text printed, questions answered Yes,
// the data directory prompt (I00027) Cancel, other boxes OK, the file dialog answered once with a
// given file; and the menu's prompts taken and dropped, since no menu is drawn.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/commands.h"
#include "frame/program.h"
#include "frame/screen.h"

namespace velk::tools {

class ShellScreen : public frame::Screen {
 public:
  // `encode` turns the program's Windows-1252 texts into the bytes `out` is read in; by default
  // they are printed as they are.
  using Encoder = std::function<std::string(std::string_view)>;
  ShellScreen(std::string file, std::ostream& out, Encoder encode = {})
      : file_(std::move(file)), out_(out), encode_(std::move(encode)) {}
  bool error_shown = false;
  std::vector<std::string> codes;  // of the messages shown, in order

  int ShowMessage(const frame::MessageBox& box) override {
    out_ << box.code << " " << Text(box.text) << "\n";
    codes.push_back(box.code);
    if (!box.code.empty() && box.code[0] == 'E') error_shown = true;
    // The data directory prompt's OK asks for a directory, which a shell cannot choose: it would
    // be asked again for ever.
    if (box.code == "I00027") return frame::kAnswerCancel;
    return box.buttons == frame::Buttons::kYesNo ? frame::kAnswerYes : frame::kAnswerOk;
  }
  void ShowWaitWindow(std::string_view text) override { out_ << Text(text) << "\n"; }
  void ShowStatus(std::string_view, std::string_view text) override {
    out_ << Text(text) << "\n";
    status_ = true;
  }
  void HideStatus() override { status_ = false; }
  bool StatusVisible() const override { return status_; }
  void PlaceStatus(const frame::StatusPlacement&) override {}
  std::optional<std::string> GetDirectory(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> GetFile(const frame::FileDialog&) override {
    return std::exchange(file_, std::optional<std::string>());
  }
  bool ShowFatalError(const frame::FatalError& e) override {
    out_ << "Error " << e.number << ": " << Text(e.message) << " (" << Text(e.program) << ")\n";
    error_shown = true;
    return true;
  }
  void SizeMainWindow(int, int) override {}

 private:
  std::string Text(std::string_view text) const {
    return encode_ ? encode_(text) : std::string(text);
  }
  std::optional<std::string> file_;
  std::ostream& out_;
  Encoder encode_;
  bool status_ = false;
};

// The build_menu service of a program without a menu: each pad and bar registered, its prompt
// dropped.
inline void TakeMenuPrompts(frame::Program& p) {
  p.services.build_menu = [&p] {
    for (const frame::MenuItem& m : frame::kMenuItems) {
      if (m.ref.is_pad()) {
        p.paths.AddPad(m.ref.pad, [](std::string_view) {});
      } else {
        p.paths.AddBar(m.ref.popup, m.ref.bar, [](std::string_view) {});
      }
    }
  };
}

}  // namespace velk::tools

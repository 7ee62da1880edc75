#pragma once
// A Screen for tests: records everything shown, in order, and answers from a script. Message boxes
// with OK only answer OK without a script; questions, OK/Cancel boxes, directory and file dialogs
// take the next scripted answer and fail loudly (std::logic_error) when none is left, so a test
// never passes on an answer it did not expect to be asked for.

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/screen.h"

namespace velk::frame {

class ScriptedScreen : public Screen {
 public:
  enum class Kind {
    kMessage,
    kWait,
    kStatus,
    kHideStatus,
    kDirectory,
    kFile,
    kFatal,
    kSize,
    kClearStatusBar
  };
  struct Shown {
    Kind kind;
    std::string code{};   // messages
    std::string title{};  // messages, status; the prompt of a directory or file dialog
    std::string text{};   // messages, wait windows, status; the start of a directory or file dialog
    Icon icon = Icon::kInformation;
    Buttons buttons = Buttons::kOk;
    FatalError fatal{};
    FileDialog file{};  // file dialogs
  };

  // Script: answers of boxes that ask (in order), directories and files (nullopt = cancel), fatal
  // windows (true = Quit; without a script the window is left by Quit).
  void Answer(int answer) { answers_.push_back(answer); }
  void ChooseDirectory(std::optional<std::string> dir) { directories_.push_back(std::move(dir)); }
  void ChooseFile(std::optional<std::string> file) { files_.push_back(std::move(file)); }
  void LeaveFatal(bool by_quit) { fatal_answers_.push_back(by_quit); }
  bool ScriptDone() const { return answers_.empty() && directories_.empty() && files_.empty(); }

  const std::vector<Shown>& shown() const { return shown_; }
  void Clear() { shown_.clear(); }
  // The codes of the message boxes shown, in order.
  std::vector<std::string> MessageCodes() const;
  // The texts of the wait windows shown, in order.
  std::vector<std::string> WaitTexts() const;
  const Shown* LastMessage() const;

  int ShowMessage(const MessageBox& box) override;
  void ShowWaitWindow(std::string_view text) override;
  void ShowStatus(std::string_view title, std::string_view text) override;
  void HideStatus() override;
  bool StatusVisible() const override { return status_visible_; }
  void PlaceStatus(const StatusPlacement& where) override { placement_ = where; }
  const StatusPlacement& placement() const { return placement_; }
  std::optional<std::string> GetDirectory(std::string_view start, std::string_view prompt) override;
  std::optional<std::string> GetFile(const FileDialog& dialog) override;
  // The file dialogs shown, in order.
  std::vector<FileDialog> FileDialogs() const;
  bool ShowFatalError(const FatalError& error) override;
  void SizeMainWindow(int width, int height) override;
  void ClearStatusBar() override { shown_.push_back({.kind = Kind::kClearStatusBar}); }
  int main_width() const { return width_; }
  int main_height() const { return height_; }

 private:
  std::vector<Shown> shown_;
  std::deque<int> answers_;
  std::deque<std::optional<std::string>> directories_;
  std::deque<std::optional<std::string>> files_;
  std::deque<bool> fatal_answers_;
  bool status_visible_ = false;
  StatusPlacement placement_{};
  int width_ = 0, height_ = 0;
};

}  // namespace velk::frame

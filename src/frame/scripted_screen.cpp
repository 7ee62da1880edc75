/*
 * Appends an entry to one log for each call defined here, then answers the calls that need a reply
 * from the front of a queue kept per kind of dialog. The entry goes in before the queue is looked
 * at, so a call that throws for want of an answer can still be found in the log. The query methods
 * read that log and leave it unchanged.
 */
#include "frame/scripted_screen.h"

namespace velk::frame {

std::vector<std::string> ScriptedScreen::MessageCodes() const {
  std::vector<std::string> out;
  for (const Shown& s : shown_) {
    if (s.kind == Kind::kMessage) out.push_back(s.code);
  }
  return out;
}

std::vector<std::string> ScriptedScreen::WaitTexts() const {
  std::vector<std::string> out;
  for (const Shown& s : shown_) {
    if (s.kind == Kind::kWait) out.push_back(s.text);
  }
  return out;
}

// Searches from the newest entry back; null when no message box is logged. The pointer leads into
// the log itself, so the next recorded call or Clear can leave it dangling.
const ScriptedScreen::Shown* ScriptedScreen::LastMessage() const {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (it->kind == Kind::kMessage) return &*it;
  }
  return nullptr;
}

int ScriptedScreen::ShowMessage(const MessageBox& box) {
  shown_.push_back({.kind = Kind::kMessage,
                    .code = box.code,
                    .title = box.title,
                    .text = box.text,
                    .icon = box.icon,
                    .buttons = box.buttons});
  // Returns before the queue is touched: with 6 queued, an OK box gives 1 and the next Yes/No box
  // takes the 6.
  if (box.buttons == Buttons::kOk) return kAnswerOk;
  if (answers_.empty()) {
    throw std::logic_error("no scripted answer for message " + box.code + ": " + box.text);
  }
  int a = answers_.front();
  answers_.pop_front();
  return a;
}

void ScriptedScreen::ShowWaitWindow(std::string_view text) {
  shown_.push_back({.kind = Kind::kWait, .text = std::string(text)});
}

void ScriptedScreen::ShowStatus(std::string_view title, std::string_view text) {
  shown_.push_back({.kind = Kind::kStatus, .title = std::string(title), .text = std::string(text)});
  status_visible_ = true;
}

void ScriptedScreen::HideStatus() {
  shown_.push_back({.kind = Kind::kHideStatus});
  status_visible_ = false;
}

std::optional<std::string> ScriptedScreen::GetDirectory(std::string_view start,
                                                        std::string_view prompt) {
  shown_.push_back(
      {.kind = Kind::kDirectory, .title = std::string(prompt), .text = std::string(start)});
  // An empty queue is not a cancel: a cancel is a queued nullopt, which is taken and returned like
  // a path.
  if (directories_.empty())
    throw std::logic_error("no scripted directory for " + std::string(prompt));
  auto d = directories_.front();
  directories_.pop_front();
  return d;
}

std::optional<std::string> ScriptedScreen::GetFile(const FileDialog& dialog) {
  shown_.push_back(
      {.kind = Kind::kFile, .title = dialog.prompt, .text = dialog.start_dir, .file = dialog});
  if (files_.empty()) throw std::logic_error("no scripted file for " + dialog.prompt);
  auto f = files_.front();
  files_.pop_front();
  return f;
}

std::vector<FileDialog> ScriptedScreen::FileDialogs() const {
  std::vector<FileDialog> out;
  for (const Shown& s : shown_) {
    if (s.kind == Kind::kFile) out.push_back(s.file);
  }
  return out;
}

bool ScriptedScreen::ShowFatalError(const FatalError& error) {
  shown_.push_back({.kind = Kind::kFatal, .fatal = error});
  if (fatal_answers_.empty()) return true;
  bool q = fatal_answers_.front();
  fatal_answers_.pop_front();
  return q;
}

void ScriptedScreen::SizeMainWindow(int width, int height) {
  // The entry carries no size; just the latest width and height are kept.
  shown_.push_back({.kind = Kind::kSize});
  width_ = width;
  height_ = height;
}

}  // namespace velk::frame

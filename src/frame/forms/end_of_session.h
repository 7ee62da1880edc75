#pragma once
// The operating system ending the program (SIGTERM, SIGHUP, SIGINT) goes through the quit command,
// as closing the main window does: the signal is only noted by its handler, and the event loop then
// runs `on_end` (which closes the main window). While the quit command is disabled, the close
// request is ignored there, as it is for the user.

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace velk::frame::forms {

class EndOfSession : public QObject {
 public:
  // One watcher per process; it replaces the handlers of those signals while it lives.
  explicit EndOfSession(std::function<void()> on_end, QObject* parent = nullptr);
  ~EndOfSession() override;

 private:
  std::function<void()> on_end_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velk::frame::forms

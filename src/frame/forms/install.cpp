#include "frame/forms/install.h"

#include <QCoreApplication>

namespace velk::frame::forms {

void Install(Program& p, MainWindow& window) {
  window.InstallFrame(p);
  window.Attach(&p);
  p.services.end_event_loop = [] { QCoreApplication::quit(); };
}

}  // namespace velk::frame::forms

#include "frame/forms/install.h"

#include <QCoreApplication>

#include "frame/forms/placement.h"
#include "frame/forms/qt_language.h"

namespace velk::frame::forms {

void Install(Program& p, MainWindow& window) {
  window.InstallFrame(p);
  GiveModalWindowsTheFocus();
  window.Attach(&p);
  p.services.end_event_loop = [] { QCoreApplication::quit(); };
  // The toolkit's standard buttons and dialogs follow the language with every redraw of the forms.
  p.paths.AddRedraw([&p] { UseToolkitLanguage(p.chosenlang); });
}

}  // namespace velk::frame::forms

// The start-up program: started from the program's directory, which becomes the system directory.
// It refuses to run beside another copy from that directory, makes sure the stored data directory
// is usable, opens the window set FrsRetrieval in the main window and runs the event loop until the
// quit command ends it.

#include <QApplication>
#include <QMessageBox>
#include <filesystem>

#include "definition/forms/install.h"
#include "definition/install.h"
#include "definition/query_screens.h"
#include "frame/error_trap.h"
#include "frame/forms/end_of_session.h"
#include "frame/forms/install.h"
#include "frame/forms/main_window.h"
#include "frame/forms/qt_screen.h"
#include "frame/install.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "generation/forms/escape_filter.h"
#include "generation/run_control.h"
#include "output/forms/install.h"
#include "output/install.h"
#include "queryfiles/install.h"

int main(int argc, char** argv) {
  using namespace velk::frame;
  QApplication app(argc, argv);
  // The quit command alone ends the program; closing the main window asks it.
  app.setQuitOnLastWindowClosed(false);

  const std::filesystem::path systemdir = std::filesystem::current_path();
  if (!PathText(systemdir)) {
    QMessageBox::critical(nullptr, forms::kMainCaption,
                          "The name of the program's directory holds characters the program cannot "
                          "keep in its tables.");
    return 1;
  }

  forms::MainWindow window;
  forms::QtScreen screen(&window);
  Program program(systemdir, screen);
  velk::definition::QueryScreens query_screens(program);
  try {
    if (startup(program) != StartupResult::kOpenWindowSet) return 0;
    // Each subsystem is wired by its Installs, in dependency order (frame/README.md): the frame's
    // before Load, which builds the menu; the others after it, before Init's new query.
    Install(program);
    forms::Install(program, window);
    // A failed Load has been reported (a damaged catalogue file named, with what is wrong with
    // it): the program does not go on without it.
    if (WindowSetLoad(program) != LoadResult::kLoaded) {
      ReleaseWindowSet(program);
      return 1;
    }
    velk::definition::Install(query_screens);
    velk::definition::forms::Install(query_screens, window);
    velk::queryfiles::Install(query_screens);
    velk::generation::Install(program);
    velk::generation::forms::Install(program);
    velk::output::Install(program);
    velk::output::forms::Install(program, window);
    WindowSetInit(program);
  } catch (const std::exception& e) {
    ReportUntrapped(program, e, "startup");
    ReleaseWindowSet(program);
    return 1;
  }
  window.show();
  // The operating system ending the program runs the quit command, as closing the window does.
  forms::EndOfSession end_of_session([&window] { window.close(); });
  const int status = app.exec();
  ReleaseWindowSet(program);
  return status;
}

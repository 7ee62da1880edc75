// The start-up program: started from the program's directory, which becomes the system directory.
// It refuses to run beside another copy from that directory, makes sure the stored data directory
// is usable, opens the window set FrsRetrieval in the main window and runs the event loop until the
// quit command ends it.

#include <QApplication>
#include <QMessageBox>
#include <filesystem>

#include "assembly/forms/assemble_forms.h"
#include "definition/query_screens.h"
#include "frame/error_trap.h"
#include "frame/forms/end_of_session.h"
#include "frame/forms/main_window.h"
#include "frame/forms/qt_screen.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "frame/text.h"
#include "frame/window_set.h"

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
    // Every subsystem wired in dependency order (assembly/assemble.h). A failed Load has been
    // reported (a damaged catalogue file named, with what is wrong with it): the program does not
    // go on without it.
    if (velk::assembly::forms::AssembleForms(query_screens, window).result !=
        velk::assembly::Assembled::kReady) {
      ReleaseWindowSet(program);
      return 1;
    }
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

// The start-up program: started from the program's directory, which becomes the system directory.
// It refuses to run beside another copy from that directory, makes sure the stored data directory
// is usable, opens the window set FrsRetrieval in the main window and runs the event loop until the
// quit command ends it.

#include <QApplication>
#include <QMessageBox>
#include <filesystem>
#include <memory>

#include "definition/forms/query_screens_forms.h"
#include "definition/query_screens.h"
#include "definition/unit_type.h"
#include "frame/error_trap.h"
#include "frame/forms/end_of_session.h"
#include "frame/forms/main_window.h"
#include "frame/forms/qt_screen.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "generation/forms/escape_filter.h"
#include "generation/run_control.h"
#include "output/forms/frm_browse.h"
#include "output/useroptions.h"
#include "queryfiles/forms/table_dialog.h"
#include "queryfiles/registry.h"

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
  std::unique_ptr<velk::definition::forms::QueryScreensForms> query_forms;
  try {
    if (startup(program) != StartupResult::kOpenWindowSet) return 0;
    program.services.end_event_loop = [] { QCoreApplication::quit(); };
    window.InstallFrame(program);
    WindowSetLoad(program);
    window.Attach(&program);
    // The query screens, created once with the window set: the query definition screen is the
    // main window's centre. The type of analysis starts before Init's new query.
    query_forms =
        std::make_unique<velk::definition::forms::QueryScreensForms>(query_screens, &window);
    window.setCentralWidget(query_forms->subtheme());
    velk::definition::opgTypeAnal_Init(query_screens);
    velk::definition::InstallServices(query_screens);
    velk::generation::Install(program);
    velk::generation::forms::Install(program);
    velk::output::Install(program);
    velk::output::forms::Install(program);
    program.commands.SetClick("mnuremove", [&program, &window] {
      velk::queryfiles::removetable(program, velk::queryfiles::forms::QtTableDialog(&window));
    });
    auto destroy_forms = program.services.destroy_forms;
    program.services.destroy_forms = [&query_forms, destroy_forms] {
      query_forms.reset();
      if (destroy_forms) destroy_forms();
    };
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

// The browse window's benchmark process, run by bench/output/run.sh under Qt's offscreen platform.
//
//   browse_bench empty        an empty window of the browse window's size, shown and painted
//   browse_bench TABLE        the browse window over TABLE as a run's result, shown and painted
//
// Each process ends as soon as the window's first paint is done and prints the rows the window
// read from the table, its peak resident memory and the heap in use then, in KB.

#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <cstdio>
#include <string>

#include "engine/error.h"
#include "frame/program.h"
#include "frame/scripted_screen.h"
#include "output/forms/frm_browse.h"

namespace {

// Notes a paint of the watched widget.
class PaintSeen : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) seen = true;
    return QObject::eventFilter(watched, event);
  }
};

// Processes events until the watched widget has painted once; false after 10 s without.
bool UntilPainted(const PaintSeen& paint) {
  QElapsedTimer t;
  t.start();
  while (!paint.seen) {
    if (t.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
  return true;
}

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The heap in use, large blocks (which malloc maps apart) included.
size_t HeapKb() {
  const struct mallinfo2 m = mallinfo2();
  return (m.uordblks + m.hblkhd) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: browse_bench empty|TABLE\n", stderr);
    return 2;
  }
  const std::string what = argv[1];
  PaintSeen paint;
  try {
    if (what == "empty") {
      QDialog window;
      window.resize(760, 480);
      window.installEventFilter(&paint);
      window.show();
      if (!UntilPainted(paint)) return 1;
      std::printf("empty window painted, peak %ld KB, heap %zu KB\n", PeakKb(), HeapKb());
      return 0;
    }
    velk::frame::ScriptedScreen screen;
    velk::frame::Program p(".", screen);
    p.session.Use(what, {.mode = velk::engine::dbf::OpenMode::kShared, .alias = "result"});
    p.g.gcbrowsetable = "sql";
    p.g.gcfnamewithoutpath = "result";
    velk::output::forms::FrmBrowse browse(p);
    browse.view()->viewport()->installEventFilter(&paint);
    browse.Browse(false);
    if (!UntilPainted(paint)) return 1;
    std::printf("%d rows, %zu read, peak %ld KB, heap %zu KB\n", browse.model()->records(),
                browse.model()->reads(), PeakKb(), HeapKb());
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "browse_bench: %s (error %d)\n", e.what(), e.code());
    return 1;
  }
  return 0;
}

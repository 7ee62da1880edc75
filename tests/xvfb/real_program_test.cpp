// The program under a real X server (run by under_xvfb.sh, Qt on xcb): the window set started as
// the start-up program starts it, with the Qt screen and the demo data, and driven through the
// keyboard, the menu's shortcuts and the modal boxes and dialogs the user answers. Checks what an
// offscreen platform cannot show for certain: placement of boxes and windows by a real server,
// the keyboard reaching the focused grid, the toolkit's dialogs in French, and the grids after
// the Data Directory command. Screenshots go under the build's artefacts/ (definition_xvfb_*).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "assembly/forms/assemble_forms.h"
#include "definition/forms/form_testing.h"
#include "definition/forms/query_screens_forms.h"
#include "definition/testing/demo.h"
#include "definition/themes.h"
#include "definition/variables.h"
#include "definition/years.h"
#include "frame/commands.h"
#include "frame/enabling.h"
#include "frame/forms/install.h"
#include "frame/forms/main_window.h"
#include "frame/forms/qt_screen.h"
#include "frame/forms/retrievgrid.h"
#include "frame/messages.h"
#include "frame/startup.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "generation/run_control.h"
#include "testing/temp_dir.h"

namespace {

namespace vd = velk::definition;
namespace vf = velk::frame;
using vd::testing::Data;
using vf::forms::RetrievGrid;

// What a modal box or dialog showed and where, with the main window as it was then.
struct Seen {
  QString name, title;
  QStringList buttons, labels;
  QRect frame;
  bool main_shown = false;
  QRect main_frame;
};

// Answers the modal windows as they come up, one step each in order; a window with no step left
// is noted and closed, so that nothing waits for a user who is not there. Wait windows take no
// step: they are noted and sent on with a key, as a user reads and dismisses them.
class Answerer {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit Answerer(QWidget* main) : main_(main) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  void Then(Step step) { steps_.push_back(std::move(step)); }
  bool Done() const { return steps_.empty(); }
  std::vector<Seen> seen, waits;
  QStringList unexpected;

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || w == last_ || !w->isVisible()) return;
    last_ = w;
    Seen s;
    s.name = w->objectName();
    s.title = w->windowTitle();
    s.frame = w->frameGeometry();
    s.main_shown = main_->isVisible();
    s.main_frame = main_->frameGeometry();
    for (auto* b : w->findChildren<QAbstractButton*>()) {
      if (b->isVisible() && !b->text().isEmpty()) s.buttons << b->text();
    }
    for (auto* l : w->findChildren<QLabel*>()) {
      if (l->isVisible()) s.labels << l->text();
    }
    if (s.name == "waitwindow") {
      waits.push_back(s);
      QTest::keyClick(w, Qt::Key_Space);
      return;
    }
    seen.push_back(s);
    if (steps_.empty()) {
      unexpected << s.name + " " + s.title + ": " + s.labels.join(" / ");
      w->close();
      // A box offering only Yes and No takes an answer, not a close.
      if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->button(QMessageBox::No))
        box->button(QMessageBox::No)->click();
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(w);
  }
  QWidget* main_;
  QTimer timer_;
  QPointer<QWidget> last_;
  std::deque<Step> steps_;
};

// Clicks the button of a box or dialog that does `role`; a window without one is closed, and the
// test fails.
void Press(QWidget* w, QDialogButtonBox::ButtonRole role) {
  if (auto* box = w->findChild<QDialogButtonBox*>()) {
    for (QAbstractButton* b : box->buttons()) {
      if (box->buttonRole(b) == role) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
  }
  w->close();
  QFAIL(qPrintable(QString("no button of role %1 on %2 (%3)")
                       .arg(role)
                       .arg(w->objectName(), w->metaObject()->className())));
}

// Types `dir` as the directory dialog's choice and accepts it.
void ChooseDirectory(QWidget* w, const QString& dir) {
  auto* name = w->findChild<QLineEdit*>("fileNameEdit");
  QVERIFY(name != nullptr);
  name->setText(dir);
  Press(w, QDialogButtonBox::AcceptRole);
}

QPoint Off(const QRect& a, const QRect& b) { return a.center() - b.center(); }

// Runs `fn` each time `watched` receives an event of `type`, as long as it lives.
class OnEvent : public QObject {
 public:
  OnEvent(QObject* watched, QEvent::Type type, std::function<void()> fn)
      : watched_(watched), type_(type), fn_(std::move(fn)) {
    watched_->installEventFilter(this);
  }
  ~OnEvent() override {
    if (watched_) watched_->removeEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == watched_ && e->type() == type_) fn_();
    return false;
  }

 private:
  QPointer<QObject> watched_;
  QEvent::Type type_;
  std::function<void()> fn_;
};

// `w` centred on `on`, give or take the toolkit's allowance for a window frame when it places a
// dialog (up to 10 pixels across and 40 down, which a server without a window manager never
// draws); a box in a corner is hundreds of pixels off.
bool Centred(const QRect& w, const QRect& on) {
  const QPoint off = Off(w, on);
  const bool ok = std::abs(off.x()) <= 10 && std::abs(off.y()) <= 40;
  if (!ok)
    qWarning("%d,%d %dx%d is not centred on %d,%d %dx%d", w.x(), w.y(), w.width(), w.height(),
             on.x(), on.y(), on.width(), on.height());
  return ok;
}

QString DataDirOf(Data data) {
  const auto& program = vd::testing::BuiltProgram(data);
  const char* name = data == Data::kTo1996 ? "demo data to1996" : "demo data full";
  return QString::fromStdString(program.parent_path() / name);
}

QStringList Rows(RetrievGrid* g) {
  QStringList out;
  for (int r = 0; r < g->RowCount(); ++r) {
    out << g->model()->index(r, 1).data().toString().trimmed();
  }
  return out;
}

int RowOf(RetrievGrid* g, const QString& text) { return static_cast<int>(Rows(g).indexOf(text)); }

// The program on a fresh copy of a built program directory, as the start-up program runs it: the
// Qt screen over the main window, every subsystem wired by the composition root.
struct RealProgram {
  explicit RealProgram(Data data) {
    programdir = root.path() / "program dir";
    std::filesystem::copy(vd::testing::BuiltProgram(data), programdir,
                          std::filesystem::copy_options::recursive);
    p = std::make_unique<vf::Program>(programdir, screen);
    q = std::make_unique<vd::QueryScreens>(*p);
  }
  ~RealProgram() {
    if (loaded) vf::ReleaseWindowSet(*p);
  }
  bool Start() {
    if (vf::startup(*p) != vf::StartupResult::kOpenWindowSet) return false;
    loaded = true;
    const auto assembled = velk::assembly::forms::AssembleForms(*q, window);
    if (assembled.result != velk::assembly::Assembled::kReady) return false;
    forms = assembled.query_forms;
    window.move(60, 50);
    window.show();
    return Activate();
  }
  // A server without a window manager activates no window by itself.
  bool Activate() {
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }
  vd::forms::FrmSubtheme* subtheme() const { return forms->subtheme(); }
  // Focuses `grid`, moves its pointer to the row showing `text` with the arrow keys and ticks it
  // with Space.
  void TickWithKeys(RetrievGrid* grid, const QString& text) {
    const int row = RowOf(grid, text);
    QVERIFY2(row >= 0, qPrintable(text));
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Home);
    for (int r = grid->currentIndex().row(); r < row; ++r) QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), row);
    QTest::keyClick(grid, Qt::Key_Space);
  }

  // Ticks the row of `alias` whose `field` is `value` as a click on its box does, then runs
  // the list's click.
  void Tick(const char* alias, const char* field, const char* value,
            const std::function<void()>& click) {
    velk::engine::WorkArea& t = p->session.Area(alias);
    for (t.GoTop(); !t.Eof(); t.Skip()) {
      if (vf::RTrim(t.Get(field).text()) == value) break;
    }
    QVERIFY2(!t.Eof(), value);
    t.Replace("lchosen", velk::engine::Value::Logical(true));
    click();
  }
  // A cross-sectional person query on the variables screen: a year, the theme "Demographics",
  // its sub theme of age, sex and marital status and `variables` ticked there.
  void Define(const char* year, const std::vector<const char*>& variables) {
    Tick("tblyear", "cyear", year, [this] { vd::Grdyear_Click(*q); });
    Tick("tbltheme", "ct_code", "02000", [this] { vd::GrdTheme_Click(*q); });
    Tick("tblsthem", "ct_code", "02100", [this] { vd::GrdSubtheme_Click(*q); });
    for (const char* v : variables) {
      Tick("tblvarbi", "v_name", v, [this] { vd::grdvariables_Click(*q); });
    }
  }

  velk::test::TempDir root;
  std::filesystem::path programdir;
  // The window outlives the program, whose release takes the forms and the menu off it.
  vf::forms::MainWindow window;
  vf::forms::QtScreen screen{&window};
  std::unique_ptr<vf::Program> p;
  std::unique_ptr<vd::QueryScreens> q;
  vd::forms::QueryScreensForms* forms = nullptr;
  bool loaded = false;
};

}  // namespace

class RealProgramTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    // Both data sets built before any window is up.
    QVERIFY(!vd::testing::BuiltProgram(Data::kBad1991).empty());
    QVERIFY(!vd::testing::BuiltProgram(Data::kTo1996).empty());
  }

  // The start-up program itself on the server: it starts from its directory, keeps running with
  // its window set open, and ends cleanly when the system ends the session.
  void theProgramStartsAndEndsWithTheSession() {
    velk::test::TempDir root;
    const std::filesystem::path dir = root.path() / "program dir";
    std::filesystem::copy(vd::testing::BuiltProgram(Data::kFull), dir,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path log = root.path() / "velkdrs.log";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execl(VELK_PROGRAM, VELK_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    QVERIFY(pid > 0);
    auto wait_for_exit = [pid](int ms, int& status) {
      for (int waited = 0; waited < ms; waited += 50) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        QTest::qWait(50);
      }
      return false;
    };
    int status = 0;
    const bool ended_early = wait_for_exit(3000, status);
    bool ended = ended_early;
    if (!ended_early) {
      kill(pid, SIGTERM);
      ended = wait_for_exit(10000, status);
      if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    }
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    QVERIFY2(!ended_early,
             qPrintable("the program ended at its start: " + QString::fromStdString(output)));
    QVERIFY2(ended, "the program did not end when the session ended");
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
             qPrintable(QString::fromStdString(output)));
    // No error reached the trap on the way (it would have left a diagnostic dump).
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      QVERIFY2(e.path().filename().string().rfind("sysDump", 0) != 0, e.path().c_str());
    }
  }

  // The years left out are announced before the main window is shown: the box is centred on the
  // screen. Once the window is up a box is centred on it.
  void boxesOnTheScreenThenOnTheMainWindow() {
    RealProgram r(Data::kBad1991);
    Answerer a(&r.window);
    a.Then([](QWidget* w) { Press(w, QDialogButtonBox::AcceptRole); });
    QVERIFY(r.Start());
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
    QCOMPARE(a.seen.size(), size_t{1});
    QCOMPARE(a.seen[0].name, QString("I00046"));
    QVERIFY(!a.seen[0].main_shown);
    const QRect screen = r.window.screen()->availableGeometry();
    QVERIFY(Centred(a.seen[0].frame, screen));
    // The year's missing table was named in a wait window first, on the screen too.
    QCOMPARE(a.waits.size(), size_t{1});
    QVERIFY2(a.waits[0].labels.join(" ").contains("YEAR1991"),
             qPrintable(a.waits[0].labels.join(" ")));
    QVERIFY(!a.waits[0].main_shown);
    QVERIFY(Centred(a.waits[0].frame, screen));

    a.Then([](QWidget* w) { Press(w, QDialogButtonBox::AcceptRole); });
    vf::dispmess(*r.p, "I00046", " 1991");
    QCOMPARE(a.seen.size(), size_t{2});
    QVERIFY(a.seen[1].main_shown);
    QVERIFY(Centred(a.seen[1].frame, a.seen[1].main_frame));
  }

  // Without a mouse: the arrows move the year grid's pointer, Space ticks the year, and the
  // focused grid marks its current row.
  void keyboardTicksAYear() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    RetrievGrid* years = r.subtheme()->Grdyear;
    r.TickWithKeys(years, "2001");
    QCOMPARE(r.p->session.Area("tblyear").Get("cyear").text(), std::string("2001"));
    QVERIFY(r.p->session.Area("tblyear").Get("lchosen").logical());
    QCOMPARE(years->model()->index(RowOf(years, "2001"), 0).data(Qt::CheckStateRole).toInt(),
             int{Qt::Checked});
    QVERIFY(!years->FocusMark().isEmpty());
    QCOMPARE(years->FocusMark().top(),
             years->visualRect(years->model()->index(RowOf(years, "2001"), 0)).top());
    QTest::keyClick(years, Qt::Key_Up);
    QCOMPARE(r.p->session.Area("tblyear").Get("cyear").text(), std::string("2002"));
    vd::forms::testing::Shot(&r.window, "xvfb_keyboard");
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
  }

  // The Data Directory command (its shortcut) with the toolkit's directory dialog answered: the
  // year grid lists the new directory's years and a tick lands on the row shown.
  void dataDirectoryRebuildsTheYearGrid() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    RetrievGrid* years = r.subtheme()->Grdyear;
    QVERIFY(years->RowCount() > 7);
    a.Then([](QWidget* w) { ChooseDirectory(w, DataDirOf(Data::kTo1996)); });
    QTest::keyClick(&r.window, Qt::Key_D, Qt::AltModifier);
    QVERIFY(a.Done());
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
    QCOMPARE(qobject_cast<QFileDialog*>(r.window.findChild<QFileDialog*>()), nullptr);
    QCOMPARE(Rows(years), (QStringList{"1996", "1995", "1994", "1993", "1992", "1991", "1990"}));
    QCOMPARE(r.subtheme()->lblyear->text(), QString("Reference years 1990-1996"));
    // No window manager gives the main window the focus back after the dialog closes; a grid of
    // an inactive window cannot take the keyboard focus.
    QVERIFY(r.Activate());
    r.TickWithKeys(years, "1990");
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
    QCOMPARE(r.p->session.Area("tblyear").Get("cyear").text(), std::string("1990"));
    QVERIFY(r.p->session.Area("tblyear").Get("lchosen").logical());
    vd::forms::testing::Shot(&r.window, "xvfb_data_directory");
  }

  // In French the toolkit's own buttons and dialogs speak French, and English again after the
  // second switch.
  void frenchButtonsAndDialogs() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    for (const char* lang : {"F", "E"}) {
      const bool fr = lang == std::string("F");
      // No window manager here gives the main window the focus back after a modal window
      // closes (a desktop's does); the menu's shortcuts work only in the active window.
      QVERIFY(r.Activate());
      QTest::keyClick(&r.window, Qt::Key_F, Qt::ControlModifier);
      QCOMPARE(r.p->chosenlang, std::string(lang));
      a.Then([](QWidget* w) { Press(w, QDialogButtonBox::RejectRole); });
      QTest::keyClick(&r.window, Qt::Key_D, Qt::AltModifier);
      a.Then([](QWidget* w) { Press(w, QDialogButtonBox::NoRole); });
      vf::dispmess(*r.p, "Q00005");
      QVERIFY(a.Done());
      QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
      const Seen& dialog = a.seen[a.seen.size() - 2];
      const Seen& box = a.seen.back();
      QVERIFY2(dialog.labels.contains(fr ? QString::fromUtf8("Voir dans :") : QString("Look in:")),
               qPrintable(dialog.labels.join(",")));
      QVERIFY2(dialog.buttons.contains(fr ? "Annuler" : "Cancel"),
               qPrintable(dialog.buttons.join(",")));
      QVERIFY2(box.buttons.contains(fr ? "&Oui" : "&Yes"), qPrintable(box.buttons.join(",")));
      QVERIFY2(box.buttons.contains(fr ? "&Non" : "&No"), qPrintable(box.buttons.join(",")));
    }
  }

  // The sub sub theme window, opened by ticks from the keyboard, is centred on the main window
  // and wholly on the screen.
  void subsubthemeWindowOnTheMainWindow() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    r.TickWithKeys(r.subtheme()->GrdTheme, "Family and household");
    r.TickWithKeys(r.subtheme()->GrdSubtheme, "Family composition");
    auto* ss = r.forms->subsubtheme();
    QTRY_VERIFY(ss->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(ss));
    const QPoint off = Off(ss->frameGeometry(), r.window.frameGeometry());
    QVERIFY2(off.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
    QVERIFY(ss->screen()->availableGeometry().contains(ss->frameGeometry()));
    vd::forms::testing::Shot(ss, "xvfb_subsubtheme");
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
  }

  // Picking a field of the Query Wizard from its open list with the mouse: the pick is the
  // field in hand (its long name shown, its codes offered) and Add restricts that field.
  void wizardFieldPickedWithTheMouse() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    r.Define("1996", {"age26", "sex26", "marst26"});
    QVERIFY(r.Activate());
    a.Then([](QWidget*) {});  // the wizard itself: left to the test
    QTest::keyClick(&r.window, Qt::Key_R, Qt::ControlModifier);
    auto* wizard = r.window.findChild<QDialog*>("frmwhere");
    QVERIFY(wizard != nullptr);
    QTRY_VERIFY(wizard->isVisible());
    auto* fields = wizard->findChild<QComboBox*>("CboFields");
    QTRY_VERIFY(fields->hasFocus());
    QCOMPARE(fields->currentText(), QString("age26"));
    QTest::mouseClick(fields, Qt::LeftButton);
    QAbstractItemView* list = fields->view();
    QTRY_VERIFY(list->isVisible());
    // The list lets go of the release of the click that opened it for a double click's time.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const int row = fields->findText("marst26");
    QVERIFY(row > 0);
    const QRect at = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(fields->currentText(), QString("marst26"));
    QCOMPARE(wizard->findChild<QLineEdit*>("Edtlname")->text(), QString("Marital status"));
    auto* page = wizard->findChild<QWidget*>("Pgerestrict");
    QTest::mouseClick(page->findChild<QPushButton*>("CmdAdd"), Qt::LeftButton);
    auto* rows = wizard->findChild<QListWidget*>("GrdRestriction");
    QCOMPARE(rows->count(), 1);
    QVERIFY2(rows->item(0)->text().contains("marst26"), qPrintable(rows->item(0)->text()));
    vd::forms::testing::Shot(wizard, "xvfb_wizard_mouse_pick");
    QTest::mouseClick(page->findChild<QPushButton*>("CmdCancel"), Qt::LeftButton);
    QTRY_VERIFY(!wizard->isVisible());
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
  }

  // While a run's commands work no command can be reached and none comes back on, whatever the
  // user presses or clicks and whichever window is activated or deactivated; the run then ends
  // as it would have, back on the variables screen with its progress window gone.
  void nothingReachesACommandDuringARun() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    r.Define("1996", {"age26", "sex26"});
    vf::Program& p = *r.p;
    const std::filesystem::path saved = r.programdir / "queries" / "during";
    const QString saved_as = QString::fromStdString(saved.string() + ".SQT");
    // Every box and dialog of the run answered as a user who goes ahead would.
    for (int i = 0; i < 12; ++i) {
      a.Then([saved_as](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
          dialog->findChild<QLineEdit*>("fileNameEdit")->setText(saved_as);
          Press(w, QDialogButtonBox::AcceptRole);
        } else if (w->objectName() == "FrmBrowse") {
          w->close();
        } else {
          const bool question = w->objectName().startsWith('Q');
          Press(w, question ? QDialogButtonBox::YesRole : QDialogButtonBox::AcceptRole);
        }
      });
    }
    auto snapshot = [&p] {
      QStringList on;
      for (const auto& slot : vf::kCommandSlots) {
        on << QString("%1 %2 %3 %4")
                  .arg(QString::fromUtf8(slot.key.data(), int(slot.key.size())))
                  .arg(p.g.Gamenuflags[size_t(slot.slot - 1)])
                  .arg(vf::ButtonEnabled(p, slot.key))
                  .arg(vf::EntryEnabled(p, slot.entry));
      }
      return on;
    };
    QStringList faults;
    bool tried = false;
    // The checks run as the status window opens on the run's first message, the commands armed.
    OnEvent opening(r.screen.status(), QEvent::Show, [&] {
      if (!tried && p.escape.armed) {
        tried = true;
        const QStringList before = snapshot();
        const std::string from = p.g.gcwherefrom;
        for (QWidget* w : QApplication::topLevelWidgets()) {
          for (QEvent::Type type : {QEvent::WindowActivate, QEvent::FocusIn,
                                    QEvent::WindowDeactivate, QEvent::FocusOut}) {
            QEvent e(type);
            QCoreApplication::sendEvent(w, &e);
          }
        }
        for (auto* b : r.window.findChildren<QToolButton*>()) {
          QTest::mouseClick(b, Qt::LeftButton);
        }
        QTest::mouseClick(r.subtheme()->cmdSubmit, Qt::LeftButton);
        for (const auto& o : vf::ShortcutOwners()) {
          const QKeySequence seq(QString::fromUtf8(o.shortcut.data(), int(o.shortcut.size())));
          QTest::keyClick(&r.window, seq[0].key(), seq[0].keyboardModifiers());
        }
        for (const auto& slot : vf::kCommandSlots) {
          if (slot.button.empty()) continue;  // a menu entry alone: chosen below
          if (vf::PressButton(p, slot.key)) faults << "pressed " + QString(slot.key.data());
        }
        for (const auto& m : vf::kMenuItems) {
          if (!m.action.empty() && vf::ChooseMenuEntry(p, m.ref)) {
            faults << "chose " + QString::fromUtf8(m.prompt.data(), int(m.prompt.size()));
          }
        }
        const QStringList after = snapshot();
        for (int i = 0; i < before.size(); ++i) {
          if (before[i] != after[i]) faults << before[i] + " -> " + after[i];
        }
        if (p.g.gcwherefrom != from) faults << "return screen " + QString(p.g.gcwherefrom.c_str());
      }
    });
    // Started from the variables screen, with the View Results key.
    auto* vars = r.forms->variables();
    vars->activateWindow();
    QTRY_VERIFY(vars->isActiveWindow());
    QTest::keyClick(vars, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    auto* options = r.window.findChild<QWidget*>("frmOptions");
    QTRY_VERIFY(options != nullptr && options->isVisible());
    QTest::mouseClick(options->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    QVERIFY(tried);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(" | ")));
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
    QVERIFY(std::filesystem::exists(saved.string() + ".SQL"));
    // The run came back to the screen it was started from, and its progress went.
    QVERIFY(r.q->s.variables_visible);
    QVERIFY(!r.screen.StatusVisible());
    QVERIFY(!vf::ButtonEnabled(p, "cmdopenquery"));
    QVERIFY(vf::ButtonEnabled(p, "cmdviewresults"));
  }

  // A box that offers only Yes and No takes only an answer: Escape and its close button do
  // nothing, Yes answers. A box with Cancel keeps Escape as Cancel. Each takes the keyboard
  // focus as it opens, though no window manager gives it one, and shows its whole title.
  void yesNoBoxesTakeOnlyAnAnswer() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    bool stayed = false, focused = false;
    int title_room = 0;
    a.Then([&](QWidget* w) {
      QTRY_VERIFY(w->isActiveWindow());
      focused = true;
      title_room = w->width() - w->fontMetrics().horizontalAdvance(w->windowTitle());
      QTest::keyClick(w, Qt::Key_Escape);
      // The title bar's close button, as the window system reports it.
      w->windowHandle()->close();
      QTest::qWait(50);
      stayed = w->isVisible();
      Press(w, QDialogButtonBox::YesRole);
    });
    // A short text under a long title: the box is as wide as its title needs.
    const int answer = r.screen.ShowMessage({.code = "Q00005",
                                             .title = "Question du systeme 00005",
                                             .text = "x",
                                             .icon = vf::Icon::kQuestion,
                                             .buttons = vf::Buttons::kYesNo});
    QVERIFY(focused);
    QVERIFY(stayed);
    QCOMPARE(answer, vf::kAnswerYes);
    QVERIFY2(title_room >= 100, qPrintable(QString::number(title_room)));
    // The main window has the focus back for the menu's keys.
    QTRY_VERIFY(r.window.isActiveWindow());
    a.Then([](QWidget* w) {
      QTRY_VERIFY(w->isActiveWindow());
      QTest::keyClick(w, Qt::Key_Escape);
    });
    vf::dispmess(*r.p, "W00001");
    QCOMPARE(r.p->g.gndispcode, vf::kAnswerCancel);
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
  }

  // The variables screen opens on the main window below its menu and toolbar; the status window
  // keeps the place it opened at while messages follow one another.
  void screensKeepTheMainWindowsBarsInSight() {
    RealProgram r(Data::kFull);
    Answerer a(&r.window);
    QVERIFY(r.Start());
    r.Define("1996", {"age26"});
    auto* vars = r.forms->variables();
    QTRY_VERIFY(vars->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(vars));
    const QRect bars = QRect(r.window.mapToGlobal(QPoint(0, 0)),
                             QSize(r.window.width(), r.subtheme()->mapTo(&r.window, QPoint()).y()));
    QVERIFY2(!vars->frameGeometry().intersects(bars),
             qPrintable(QString("%1,%2").arg(vars->frameGeometry().y()).arg(bars.bottom())));
    QVERIFY(vars->screen()->availableGeometry().contains(vars->frameGeometry()));
    vd::forms::testing::Shot(vars, "xvfb_variables_placed");

    r.p->screen.PlaceStatus({.auto_center = false, .top = 275, .left = 163});
    vf::dispmess(*r.p, "I00039", {}, true);
    auto* status = r.screen.status();
    QTRY_VERIFY(status->isVisible());
    const QPoint first = status->pos();
    r.p->screen.PlaceStatus({.auto_center = true});
    vf::dispmess(*r.p, "I00052", "1 (1996)", true);
    r.p->screen.PlaceStatus({.auto_center = false, .top = 360, .left = 0});
    vf::dispmess(*r.p, "I00053", {}, true);
    QCOMPARE(status->pos(), first);
    r.p->screen.HideStatus();
    vf::dispmess(*r.p, "I00053", {}, true);
    QVERIFY(status->pos() != first);  // a new opening takes the new place
    r.p->screen.HideStatus();
    QVERIFY2(a.unexpected.isEmpty(), qPrintable(a.unexpected.join(" | ")));
  }
};

QTEST_MAIN(RealProgramTest)
#include "real_program_test.moc"

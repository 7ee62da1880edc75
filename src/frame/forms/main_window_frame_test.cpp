// The main window with the toolbar and the menu over the shipped catalogue, offscreen: start-up
// states, every path to a command with its slot off and on, every translation row resolved in both
// languages, the close request while Quit is disabled, and a screenshot per language.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <map>
#include <set>
#include <string>

#include "engine/session/session.h"
#include "frame/enabling.h"
#include "frame/forms/main_menu.h"
#include "frame/forms/main_window.h"
#include "frame/forms/qt_text.h"
#include "frame/forms/tbr_retrieval.h"
#include "frame/install.h"
#include "frame/language.h"
#include "frame/scripted_screen.h"
#include "testing/temp_dir.h"
#include "tools/mkcatalogue/compile.h"

namespace velk::frame::forms {

namespace {

// The forms of the window set that other parts of the program build; until they do, their rows
// are passed over. A form that lands must leave this list.
const std::set<std::string> kFormsBuiltElsewhere = {"FrmSubtheme", "FrmSubsubtheme", "FrmVariables",
                                                    "FrmWhere",    "frmFind",        "frmOptions",
                                                    "frmWeight",   "frmAbout",       "frmBrowse"};

struct Frame {
  Frame() {
    programdir = dir.path() / "program";
    tools::catalogue::CompileOptions options;
    options.source = std::filesystem::path(VELK_SOURCE_DIR) / "catalogue";
    options.out = programdir;
    tools::catalogue::CompileCatalogue(options);
    p = std::make_unique<Program>(programdir, screen);
    engine::Session& s = p->session;
    s.set_default_dir(programdir);
    s.OpenDatabaseFile(programdir / "systemdb");
    for (const char* t : {"tblmess1", "tbltrans", "tbloper", "tblsyscf"}) s.Use(t, {.alias = t});
    s.Use("tblwhere", {.mode = engine::dbf::OpenMode::kExclusive, .alias = "tblwhere"});
    p->window_set_open = true;
    Install(*p);
    window.InstallFrame(*p);
    // Every later command stands in with a Click that counts, as its subsystem will register one.
    for (const auto& m : kMenuItems) {
      const std::string key(m.action);
      if (key.empty() || p->commands.HasClick(key)) continue;
      counted.insert(key);
      p->commands.SetClick(key, [this, key] { ++runs[key]; });
    }
    p->services.build_menu();
    p->services.initmenuflags();
    enabletoolbutton(*p, "mnuimport");
    novariableschosen(*p);
    ShowCommandStates(*p);
    window.Attach(p.get());
    window.resize(640, 470);
  }
  QToolButton* Button(const char* name) {
    return static_cast<TbrRetrieval*>(window.toolbar())->button(name);
  }
  MainMenu* Menu() { return static_cast<MainMenu*>(window.menu()); }
  QAction* Entry(const MenuRef& r) {
    return r.is_pad() ? Menu()->pad(r.pad) : Menu()->bar(r.popup, r.bar);
  }

  test::TempDir dir;
  std::filesystem::path programdir;
  ScriptedScreen screen;
  std::unique_ptr<Program> p;
  MainWindow window;
  std::map<std::string, int> runs;
  std::set<std::string> counted;  // the commands whose Click the fixture stands in for
};

void Save(QWidget* w, const QString& name) {
  QDir().mkpath(VELK_ARTEFACTS_DIR);
  QVERIFY(w->grab().save(QString(VELK_ARTEFACTS_DIR) + "/" + name));
}

}  // namespace

class MainWindowFrameTest : public QObject {
  Q_OBJECT
 private slots:
  void startUpStates() {
    Frame f;
    QToolBar* bar = f.window.toolbar();
    QCOMPARE(bar->objectName(), QString("TbrRetrieval"));
    QVERIFY(!bar->isMovable() && !bar->isFloatable());
    QCOMPARE(f.window.toolBarArea(bar), Qt::TopToolBarArea);
    // Members in order: separators where the groups part.
    QString layout;
    for (QAction* a : bar->actions()) {
      QWidget* w = bar->widgetForAction(a);
      layout += a->isSeparator() ? QString("|") : w->objectName() + " ";
    }
    QCOMPARE(layout, QString("||cmdquitsys |cmdopenquery cmdsavequery cmdsaveasquery cmdnewquery "
                             "|cmdviewresults cmdPreview cmdFind |cmdrestrict cmdorderby "
                             "|CmdChooseLang |cmdhelp |cmddatadir ||cmdbrowse "));
    for (const char* on : {"cmdquitsys", "cmdopenquery", "cmdnewquery", "cmdFind", "CmdChooseLang",
                           "cmdhelp", "cmddatadir", "cmdbrowse"}) {
      QVERIFY2(f.Button(on)->isEnabled(), on);
    }
    for (const char* off : {"cmdsavequery", "cmdsaveasquery", "cmdviewresults", "cmdPreview",
                            "cmdrestrict", "cmdorderby"}) {
      QVERIFY2(!f.Button(off)->isEnabled(), off);
    }
    QVERIFY(!f.Button("cmdquitsys")->icon().isNull());
    QCOMPARE(f.Button("CmdChooseLang")->text(), QString("French"));
    QCOMPARE(f.Button("cmdFind")->toolTip(), QString("Search Data Definitions"));

    const std::set<std::string> off = {"mnucmdrestrict", "mnucmdorderby", "query.3",
                                       "query.4",        "view.1",        "view.2"};
    for (const auto& m : kMenuItems) {
      const std::string name = m.ref.is_pad()
                                   ? std::string(m.ref.pad)
                                   : std::string(m.ref.popup) + "." + std::to_string(m.ref.bar);
      QAction* a = f.Entry(m.ref);
      QVERIFY2(a != nullptr, name.c_str());
      QVERIFY2(a->isEnabled() == !off.contains(name), name.c_str());
    }
    QCOMPARE(f.Menu()->bar("query", 1)->text(), QString("&Open...\tCTRL+O"));
  }

  void everyPathHonoursTheSlot() {
    Frame f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    struct Case {
      const char* name;
      std::function<void()> reach;
    };
    const Case cases[] = {
        {"button", [&] { QTest::mouseClick(f.Button("cmdorderby"), Qt::LeftButton); }},
        {"pad", [&] { f.Menu()->pad("mnucmdorderby")->trigger(); }},
        {"shortcut",
         [&] { QTest::keyClick(&f.window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier); }},
    };
    for (const Case& c : cases) {
      for (bool on : {false, true}) {
        on ? enabletoolbutton(*f.p, "cmdorderby") : disabletoolbutton(*f.p, "cmdorderby");
        f.runs.clear();
        c.reach();
        QVERIFY2(f.runs["cmdorderby"] == (on ? 1 : 0), c.name);
      }
    }
    // A bar's shortcut stays inert while its pad is disabled, and its Click runs however its
    // button stands.
    disabletoolbutton(*f.p, "mnuquery");
    f.runs.clear();
    QTest::keyClick(&f.window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(f.runs.empty());
    enabletoolbutton(*f.p, "mnuquery");
    QTest::keyClick(&f.window, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(f.runs["cmdnewquery"], 1);
  }

  // With every command enabled, the key shown beside an entry runs that entry's command and no
  // other.
  void eachShortcutReachesTheEntryShowingIt() {
    Frame f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (const auto& slot : kCommandSlots) enabletoolbutton(*f.p, slot.key);
    int pressed = 0;
    for (const auto& m : kMenuItems) {
      const std::string key(m.action);
      // A command the frame runs itself (Quit, the language, the Data Directory) is not pressed.
      if (m.shortcut.empty() || !f.counted.contains(key)) continue;
      f.runs.clear();
      const QKeySequence seq(QString::fromUtf8(m.shortcut.data(), int(m.shortcut.size())));
      QTest::keyClick(&f.window, seq[0].key(), seq[0].keyboardModifiers());
      ++pressed;
      QVERIFY2(f.runs[key] == 1, m.shortcut.data());
      QVERIFY2(f.runs.size() == 1, m.shortcut.data());
    }
    QVERIFY(pressed >= 12);
  }

  void everyCatalogueRowResolves() {
    Frame f;
    int applied = 0;
    std::set<std::string> passed_over;
    for (const char* lang : {"F", "E"}) {
      for (const TransRow& row : ReadTransRows(*f.p)) {
        if (!RowApplies(*f.p, row) && !row.multival) continue;
        if (RowOfMissingForm(*f.p, row)) {
          passed_over.insert(row.property.substr(0, row.property.find('.')));
          continue;
        }
        try {
          ApplyRow(*f.p, row, lang);
          ++applied;
        } catch (const std::exception& e) {
          QFAIL((row.property + ": " + e.what()).c_str());
        }
      }
    }
    // The toolbar's rows, the pads' and the bars' in both languages.
    QVERIFY(applied >= 2 * 43);
    for (const std::string& form : passed_over) {
      QVERIFY2(kFormsBuiltElsewhere.contains(form), form.c_str());
    }
  }

  void switchesBackAndForth() {
    Frame f;
    CmdChooseLang_Click(*f.p);
    QCOMPARE(f.p->chosenlang, std::string("F"));
    QCOMPARE(f.Button("CmdChooseLang")->text(), QString("Anglais"));
    QCOMPARE(f.Menu()->pad("mnuquery")->text(), ToQt("&Requ\xEAte"));
    QCOMPARE(f.Menu()->bar("query", 4)->text(), QString("Sauvegarder so&us...\tCTRL+A"));
    QCOMPARE(f.Button("cmdrestrict")->text(), QString("Restreindre"));
    // Still disabled, and every entry keeps its action.
    QVERIFY(!f.Menu()->bar("query", 3)->isEnabled());
    QVERIFY(!f.Menu()->pad("mnucmdrestrict")->isEnabled());
    QVERIFY(!f.Button("cmdsavequery")->isEnabled());
    CmdChooseLang_Click(*f.p);
    QCOMPARE(f.Button("CmdChooseLang")->text(), QString("French"));
    QCOMPARE(f.Menu()->bar("query", 4)->text(), QString("Save &As...\tCTRL+A"));
    QVERIFY(!f.Menu()->bar("query", 3)->isEnabled());
    f.runs.clear();
    f.Menu()->bar("view", 3)->trigger();
    QCOMPARE(f.runs["cmdfind"], 1);
  }

  void closeIgnoredWhileQuitIsDisabled() {
    Frame f;
    f.p->shutdown_hook = true;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    disabletoolbutton(*f.p, "cmdquitsys");
    QVERIFY(!f.window.close());
    QVERIFY(f.window.isVisible());
    QVERIFY(f.p->window_set_open);
  }

  void screenshots() {
    Frame f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (const char* lang : {"E", "F"}) {
      if (f.p->chosenlang != lang) CmdChooseLang_Click(*f.p);
      QApplication::processEvents();
      // No button pushed out of sight at the window's start size.
      for (QAction* a : f.window.toolbar()->actions()) {
        QWidget* w = f.window.toolbar()->widgetForAction(a);
        if (!a->isSeparator()) QVERIFY2(w->isVisible(), qPrintable(w->objectName() + " " + lang));
      }
      Save(&f.window, QString("main_window_%1.png").arg(lang));
      QMenu* query = f.Menu()->popup("query");
      query->popup(f.window.mapToGlobal(QPoint(0, 20)));
      QVERIFY(QTest::qWaitForWindowExposed(query));
      Save(query, QString("menu_query_%1.png").arg(lang));
      query->hide();
    }
  }
};

}  // namespace velk::frame::forms

QTEST_MAIN(velk::frame::forms::MainWindowFrameTest)
#include "main_window_frame_test.moc"

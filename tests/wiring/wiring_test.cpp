// The program wired by the composition root, as the start-up program is: after each subsystem's
// Installs, every command and every hook that subsystem and the ones before it provide are in
// place, and the query screens follow disableforms and enableforms. The ledger below says which
// subsystem provides what; a command or hook that none provides yet is listed as later, and must be
// unset.

#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembly/forms/assemble_forms.h"
#include "definition/forms/frm_variables.h"
#include "definition/testing/demo.h"
#include "frame/commands.h"
#include "frame/enabling.h"
#include "frame/forms/install.h"
#include "frame/forms/tbr_retrieval.h"
#include "frame/window_set.h"

namespace {

using Names = std::vector<std::string>;

struct Provides {
  const char* subsystem;
  Names commands;
  Names hooks;
};

const std::vector<Provides> kLedger = {
    {"frame",
     {"cmdquitsys", "cmdchooselang", "cmddatadir"},
     {"initmenuflags", "setlang2", "build_menu", "restore_menu", "end_event_loop"}},
    {"definition",
     {"mnuimport", "cmdhelp", "cmdpreview", "cmdrestrict", "cmdorderby", "cmdfind", "mnuabout"},
     {"newquery", "disableyear", "lvarandyearchosen", "show_options", "destroy_forms",
      "find_visible", "hidefrmfind", "show_wherefrom"}},
    {"queryfiles",
     {"mnuremove", "mnuzip", "mnudelete", "mnuunzip", "cmdsavequery", "cmdsaveasquery",
      "cmdnewquery", "cmdopenquery", "cmdviewresults"},
     {"queryregister", "prcsavequery"}},
    {"generation", {}, {"submitquery"}},
    {"output", {"cmdbrowse"}, {"frmbrowse"}},
};

// Not provided by any subsystem yet.
const Provides kLater = {"later", {}, {}};

bool HookSet(const velk::frame::Program& p, const std::string& name) {
  for (const auto& h : p.services.Hooks()) {
    if (h.name == name) return h.set;
  }
  return false;
}

}  // namespace

class WiringTest : public QObject {
  Q_OBJECT
 private slots:
  void ledgerNamesEveryCommandAndHook() {
    std::set<std::string> commands, hooks;
    std::vector<const Provides*> all;
    for (const auto& step : kLedger) all.push_back(&step);
    all.push_back(&kLater);
    for (const Provides* p : all) {
      commands.insert(p->commands.begin(), p->commands.end());
      hooks.insert(p->hooks.begin(), p->hooks.end());
    }
    for (const auto& m : velk::frame::kMenuItems) {
      if (!m.action.empty()) QVERIFY2(commands.count(std::string(m.action)), m.action.data());
    }
    velk::definition::testing::DemoProgram d;
    for (const auto& h : d.p->services.Hooks()) {
      QVERIFY2(hooks.count(std::string(h.name)), h.name.data());
    }
  }

  void everyInstallLeavesItsCommandsAndHooksInPlace() {
    velk::definition::testing::DemoProgram d;
    velk::frame::Program& p = *d.p;
    velk::frame::forms::MainWindow window;
    std::vector<const Provides*> done;
    auto check = [&](const Provides& step) {
      done.push_back(&step);
      for (const Provides* s : done) {
        for (const auto& c : s->commands) {
          QVERIFY2(p.commands.HasClick(c), (std::string(step.subsystem) + ": " + c).c_str());
        }
        for (const auto& h : s->hooks) {
          QVERIFY2(HookSet(p, h), (std::string(step.subsystem) + ": " + h).c_str());
        }
      }
    };
    size_t step = 0;
    const auto assembled =
        velk::assembly::forms::AssembleForms(*d.q, window, [&](std::string_view subsystem) {
          QCOMPARE(std::string(subsystem), std::string(kLedger[step].subsystem));
          check(kLedger[step++]);
        });
    QCOMPARE(assembled.result, velk::assembly::Assembled::kReady);
    QCOMPARE(step, kLedger.size());
    velk::definition::forms::QueryScreensForms& forms = *assembled.query_forms;
    for (const auto& c : kLater.commands) QVERIFY2(!p.commands.HasClick(c), c.c_str());
    for (const auto& h : kLater.hooks) QVERIFY2(!HookSet(p, h), h.c_str());

    // Every toolbar button shows its command's state once the start is over: a button whose
    // Click came with a later subsystem is alive.
    auto* toolbar = dynamic_cast<velk::frame::forms::TbrRetrieval*>(window.toolbar());
    QVERIFY(toolbar != nullptr);
    QStringList wrong;
    for (const auto& slot : velk::frame::kCommandSlots) {
      if (slot.button.empty()) continue;
      QToolButton* b = toolbar->button(slot.button);
      if (b == nullptr || b->isEnabled() != velk::frame::ButtonEnabled(p, slot.key)) {
        wrong << QString::fromUtf8(slot.key.data(), static_cast<qsizetype>(slot.key.size()));
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    QVERIFY(velk::frame::ButtonEnabled(p, "cmdbrowse"));

    // The query screens are the window's centre and follow the forms' switch.
    QCOMPARE(window.centralWidget(), static_cast<QWidget*>(forms.subtheme()));
    velk::frame::disableforms(p);
    QVERIFY(!forms.subtheme()->isEnabled());
    QVERIFY(!forms.subsubtheme()->isEnabled());
    QVERIFY(!forms.variables()->isEnabled());
    velk::frame::enableforms(p);
    QVERIFY(forms.subtheme()->isEnabled());
    QVERIFY(forms.subsubtheme()->isEnabled());

    // The release destroys them: the query screens have no view any more.
    velk::frame::ReleaseWindowSet(p);
    QVERIFY(d.q->view == nullptr);
    QVERIFY(p.services.destroy_forms.empty());
  }

  // A front that leaves a hook empty is a wiring fault the start reports, naming the hook,
  // before Init runs a single command through it.
  void aHookLeftEmptyStopsTheStart() {
    struct WithoutBrowse : velk::assembly::Front {
      explicit WithoutBrowse(velk::frame::forms::MainWindow& w) : window(w) {}
      void Frame(velk::frame::Program& p) override { velk::frame::forms::Install(p, window); }
      velk::frame::forms::MainWindow& window;
    };
    velk::definition::testing::DemoProgram d;
    velk::frame::forms::MainWindow window;
    WithoutBrowse front(window);
    QString what;
    try {
      velk::assembly::AssembleLogic(*d.q, front);
    } catch (const std::logic_error& e) {
      what = QString::fromUtf8(e.what());
    }
    QVERIFY2(what.contains("frmbrowse") && what.contains("show_options"), qPrintable(what));
    QVERIFY(!what.contains("destroy_forms"));
    QVERIFY(!what.contains("submitquery"));
    velk::frame::ReleaseWindowSet(*d.p);
  }
};

QTEST_MAIN(WiringTest)
#include "wiring_test.moc"

// The window set on the real screen, offscreen: start, main window, status window, quit.

#include "frame/window_set.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "frame/forms/main_window.h"
#include "frame/forms/qt_screen.h"
#include "frame/messages.h"
#include "frame/startup.h"
#include "frame/testing/program_fixture.h"

namespace velk::frame::forms {

class WindowSetTest : public QObject {
  Q_OBJECT
 private slots:
  void startsShowsStatusAndQuits() {
    testing::ProgramFixture f;  // its scripted screen stays unused here
    MainWindow window;
    QtScreen screen(&window);
    Program p(f.programdir, screen);
    QCOMPARE(startup(p), StartupResult::kOpenWindowSet);
    bool ended = false;
    p.services.end_event_loop = [&] { ended = true; };
    QCOMPARE(WindowSetLoad(p), LoadResult::kLoaded);
    window.Attach(&p);
    WindowSetInit(p);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(640, 470));
    QCOMPARE(window.windowTitle(), QString(kMainCaption));
    QCOMPARE(window.objectName(), QString("FrsRetrieval"));

    dispmess(p, "I00048", "", true);
    auto* status = window.findChild<FrmStatus*>("frmStatus");
    QVERIFY(status != nullptr);
    QVERIFY(status->isVisible());
    QCOMPARE(status->windowTitle(), QString("System Message 00048"));
    auto* label = status->findChild<QLabel*>("lblmess");
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), ToQtText(MessageText(p, "I00048", "E") + "  "));
    QVERIFY(!p.g.gndispcode.has_value());
    // The status window cannot be closed by the user.
    status->close();
    QVERIFY(status->isVisible());
    screen.HideStatus();
    QVERIFY(!screen.StatusVisible());

    QVERIFY(window.close());
    QVERIFY(ended);
    QVERIFY(!p.window_set_open);
    QVERIFY(p.session.Aliases().empty());
  }

 private:
  static QString ToQtText(const std::string& s) { return QString::fromLatin1(s.c_str()); }
};

}  // namespace velk::frame::forms

QTEST_MAIN(velk::frame::forms::WindowSetTest)
#include "window_set_test.moc"

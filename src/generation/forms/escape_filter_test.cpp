// The Escape key reaches glkill through the application's event filter, also from inside a command
// (the engine's interrupt callback pumps the events), and only while a run has it armed.

#include "generation/forms/escape_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

#include "engine/error.h"
#include "frame/testing/program_fixture.h"
#include "generation/run_control.h"

namespace velk::generation::forms {

class EscapeFilterTest : public QObject {
  Q_OBJECT
 private slots:
  void escapeStopsOnlyWhileArmed() {
    frame::testing::ProgramFixture f;
    frame::Program& p = *f.p;
    Install(p);
    QLineEdit field;
    field.show();

    QTest::keyClick(&field, Qt::Key_Escape);
    QVERIFY(!p.g.glkill);

    StartCommands(p);
    QVERIFY(p.escape.armed);
    // The key waits in the queue while a command runs; the command's poll lets it through.
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
    QVERIFY(!p.g.glkill);
    bool stopped = false;
    try {
      p.session.CheckInterrupt();
    } catch (const engine::Error& e) {
      stopped = e.code() == engine::kInterrupted;
    }
    QVERIFY(stopped);
    QVERIFY(p.g.glkill);

    EndCommands(p);
    p.g.glkill = false;
    QTest::keyClick(&field, Qt::Key_Escape);
    QVERIFY(!p.g.glkill);
    p.session.CheckInterrupt();  // disarmed: no callback, nothing raised
  }
};

}  // namespace velk::generation::forms

QTEST_MAIN(velk::generation::forms::EscapeFilterTest)
#include "escape_filter_test.moc"

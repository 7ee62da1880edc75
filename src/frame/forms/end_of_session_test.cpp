#include "frame/forms/end_of_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>
#include <csignal>

namespace velk::frame::forms {

class EndOfSessionTest : public QObject {
  Q_OBJECT
 private slots:
  void SignalsReachTheEventLoop() {
    for (int sig : {SIGTERM, SIGHUP}) {
      int ended = 0;
      EndOfSession watch([&] { ++ended; });
      std::raise(sig);  // the process goes on: the handler only notes it
      QElapsedTimer t;
      t.start();
      while (ended == 0 && t.elapsed() < 5000) QCoreApplication::processEvents();
      QCOMPARE(ended, 1);
    }
  }
};

}  // namespace velk::frame::forms

QTEST_MAIN(velk::frame::forms::EndOfSessionTest)
#include "end_of_session_test.moc"

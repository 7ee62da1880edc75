// The browse window offscreen: its caption in both languages, a large table opened without
// reading more than the rows on screen, the window of rows moved by the scroll bar, the keys and
// the wheel to the right records, and edits reaching the table of a run but not a table the Browse
// command opened.

#include "output/forms/frm_browse.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

#include "definition/testing/demo.h"
#include "engine/dbf/table.h"
#include "output/browse.h"

namespace velk::output::forms {
namespace {

class FrmBrowseTest : public QObject {
  Q_OBJECT

  // A table of `rows` rows in the demo's root, open under `alias`.
  void MakeTable(definition::testing::DemoProgram& d, const std::string& alias, int rows) {
    const auto path = d.root.path() / (alias + ".dbf");
    {
      auto t = engine::dbf::Table::Create(
          path, std::vector<engine::dbf::FieldSpec>{{.name = "personid", .type = 'C', .width = 8},
                                                    {.name = "age26", .type = 'N', .width = 3}});
      for (int i = 0; i < rows; ++i) {
        t->Append(std::vector<engine::Value>{engine::Value::Text(std::to_string(100000 + i)),
                                             engine::Value::Int(i % 100)});
      }
    }
    d.p->session.Use(path.string(), {.mode = engine::dbf::OpenMode::kShared, .alias = alias});
  }

  // The browse window shown over a new table of `rows` rows: a run's result when `run`, else the
  // table the Browse command opened.
  std::unique_ptr<FrmBrowse> Open(definition::testing::DemoProgram& d, const std::string& alias,
                                  int rows, bool run) {
    d.Start();
    MakeTable(d, alias, rows);
    d.p->g.gcbrowsetable = run ? "sql" : alias;
    d.p->g.gcfnamewithoutpath = alias;
    auto w = std::make_unique<FrmBrowse>(*d.p);
    w->Browse(false);
    if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
    return w;
  }

  static QScrollBar* Bar(FrmBrowse& w) { return w.findChild<QScrollBar*>("records"); }

  // The cursor's 0-based record, after checking that its row shows that record: its label and,
  // in the first column, the record's key.
  static int CursorRecord(FrmBrowse& w) {
    const QModelIndex at = w.view()->currentIndex();
    if (!at.isValid()) return -1;
    const int record = w.model()->top() + at.row();
    if (w.model()->headerData(at.row(), Qt::Vertical, Qt::DisplayRole).toInt() != record + 1 ||
        w.model()->index(at.row(), 0).data().toString() != QString::number(100000 + record)) {
      return -2;
    }
    return record;
  }

  // An editor on the row `row` of the window, its text set but not yet entered.
  static QLineEdit* Edit(FrmBrowse& w, int row, const QString& text) {
    const QModelIndex at = w.model()->index(row, 1);
    w.view()->setCurrentIndex(at);
    w.view()->edit(at);
    // An editor closed before is gone only once its deferred deletion has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* editor = w.view()->viewport()->findChild<QLineEdit*>();
    if (editor != nullptr) editor->setText(text);
    return editor;
  }

 private slots:
  void CaptionCountsTheRowsInBothLanguages() {
    QCOMPARE(QString::fromStdString(BrowseCaption("MYQUERY", 57, "E")),
             QStringLiteral("MYQUERY           57 Records retrieved"));
    QCOMPARE(QString::fromStdString(BrowseCaption("MYQUERY", 0, "F")),
             QStringLiteral("MYQUERY            0 Enregistrements extraits"));
  }

  void ALargeTableReadsOnlyTheRowsOnScreen() {
    definition::testing::DemoProgram d;
    std::unique_ptr<FrmBrowse> window = Open(d, "big", 300000, false);
    QVERIFY(window != nullptr);
    FrmBrowse& w = *window;
    BrowseModel& m = *w.model();
    QCOMPARE(m.records(), 300000);
    QVERIFY(w.windowTitle().endsWith("    300000 Records retrieved"));
    QVERIFY(m.reads() < 200);
    // The view holds the rows that fit, the scroll bar spans the table.
    const int shown = m.rowCount();
    QVERIFY(shown > 5 && shown < 100);
    QCOMPARE(Bar(w)->maximum(), 300000 - shown);
    Bar(w)->setValue(Bar(w)->maximum());
    QApplication::processEvents();
    QCOMPARE(m.top(), 300000 - shown);
    QCOMPARE(m.index(shown - 1, 0).data().toString(), QStringLiteral("399999"));
    QCOMPARE(m.headerData(shown - 1, Qt::Vertical, Qt::DisplayRole).toInt(), 300000);
    QCOMPARE(m.index(0, 0).data().toString(), QString::number(100000 + 300000 - shown));
    QVERIFY(m.reads() < 400);
    // Read-only: the Browse command's table is not changed.
    QVERIFY(!(w.model()->flags(w.model()->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!w.model()->setData(w.model()->index(0, 1), "7", Qt::EditRole));
    w.hide();
  }

  void KeysAndWheelMoveTheWindowWithTheCursor() {
    definition::testing::DemoProgram d;
    std::unique_ptr<FrmBrowse> window = Open(d, "big", 1000, false);
    QVERIFY(window != nullptr);
    FrmBrowse& w = *window;
    QTableView& v = *w.view();
    BrowseModel& m = *w.model();
    const int n = m.rowCount();
    v.setCurrentIndex(m.index(0, 0));
    // Down past the last row of the window moves the window by one.
    for (int i = 0; i < n; ++i) QTest::keyClick(&v, Qt::Key_Down);
    QCOMPARE(CursorRecord(w), n);
    QCOMPARE(m.top(), 1);
    QCOMPARE(Bar(w)->value(), 1);
    QTest::keyClick(&v, Qt::Key_PageDown);
    QCOMPARE(CursorRecord(w), 2 * n);
    QCOMPARE(m.top(), 1 + n);
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(CursorRecord(w), 999);
    QCOMPARE(v.currentIndex().column(), 1);
    QCOMPARE(m.top(), 1000 - n);
    // The window's rows all fit, so the view itself never scrolls them out of sight.
    QCOMPARE(v.verticalScrollBar()->value(), 0);
    QVERIFY(v.visualRect(v.currentIndex()).bottom() < v.viewport()->height());
    // A smaller window keeps the cursor's record in sight.
    w.resize(w.width(), w.height() / 2);
    QTRY_VERIFY(m.rowCount() < n);
    QCOMPARE(CursorRecord(w), 999);
    QCOMPARE(m.top(), 1000 - m.rowCount());
    w.resize(w.width(), w.height() * 2);
    QTRY_COMPARE(m.rowCount(), n);
    QCOMPARE(CursorRecord(w), 999);
    // Tab runs on to the next record's first column, back-tab to the previous one's last.
    QTest::keyClick(&v, Qt::Key_Up);
    QTest::keyClick(&v, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(CursorRecord(w), 0);
    QCOMPARE(m.top(), 0);
    for (int i = 0; i < n; ++i) QTest::keyClick(&v, Qt::Key_Down);
    QTest::keyClick(&v, Qt::Key_Up);
    QTest::keyClick(&v, Qt::Key_Tab);
    QTest::keyClick(&v, Qt::Key_Tab);
    QCOMPARE(CursorRecord(w), n);
    QCOMPARE(v.currentIndex().column(), 0);
    QTest::keyClick(&v, Qt::Key_Backtab);
    QCOMPARE(CursorRecord(w), n - 1);
    QCOMPARE(v.currentIndex().column(), 1);
    // The wheel moves the window and leaves the cursor on its record, out of sight; a key brings
    // the window back to it.
    const int top = m.top();
    for (int i = 0; i < 10; ++i) {
      QWheelEvent turn(QPointF(20, 20), v.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                       QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(v.viewport(), &turn);
    }
    QCOMPARE(m.top(), top + 10 * QApplication::wheelScrollLines());
    QVERIFY(!v.currentIndex().isValid());
    QTest::keyClick(&v, Qt::Key_Down);
    QCOMPARE(CursorRecord(w), n);
    QCOMPARE(m.top(), n);
    w.hide();
  }

  void AnEditFarDownReachesItsRecord() {
    definition::testing::DemoProgram d;
    std::unique_ptr<FrmBrowse> window = Open(d, "q1", 100000, true);
    QVERIFY(window != nullptr);
    FrmBrowse& w = *window;
    BrowseModel& m = *w.model();
    engine::WorkArea& a = d.p->session.Area("q1");
    const auto age = [&a](int record) {
      a.Go(static_cast<uint32_t>(record) + 1);
      return a.Get("age26").number().ToDouble();
    };
    Bar(w)->setValue(70000);
    QLineEdit* editor = Edit(w, 5, "42");
    QVERIFY(editor != nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits an entered editor queued
    QCOMPARE(age(70005), 42.0);
    QCOMPARE(age(5), 5.0);
    QCOMPARE(m.index(5, 1).data().toString(), QStringLiteral("42"));
    // An editor still open when the window moves is written to its own record, not to the one
    // its row shows next.
    QVERIFY(Edit(w, 10, "77") != nullptr);
    Bar(w)->setValue(70500);
    QCOMPARE(age(70010), 77.0);
    QCOMPARE(age(70510), 10.0);
    QCOMPARE(m.index(10, 1).data().toString(), QStringLiteral("10"));
    w.hide();
  }

  void AnEmptyResultOpensEmpty() {
    definition::testing::DemoProgram d;
    std::unique_ptr<FrmBrowse> window = Open(d, "q0", 0, true);
    QVERIFY(window != nullptr);
    QVERIFY(window->windowTitle().endsWith("         0 Records retrieved"));
    QCOMPARE(window->model()->rowCount(), 0);
    QTest::keyClick(window->view(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(window->view(), Qt::Key_PageDown);
    QVERIFY(!window->view()->currentIndex().isValid());
    QCOMPARE(Bar(*window)->maximum(), 0);
    window->hide();
  }

  void ARunsResultTakesEdits() {
    definition::testing::DemoProgram d;
    std::unique_ptr<FrmBrowse> window = Open(d, "q1", 3, true);
    QVERIFY(window != nullptr);
    FrmBrowse& w = *window;
    BrowseModel& m = *w.model();
    QCOMPARE(m.rowCount(), 3);
    QVERIFY(m.flags(m.index(1, 1)) & Qt::ItemIsEditable);
    QCOMPARE(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("1"));
    QVERIFY(m.setData(m.index(1, 1), "42", Qt::EditRole));
    QVERIFY(!m.setData(m.index(1, 1), "x", Qt::EditRole));  // no number
    engine::WorkArea& a = d.p->session.Area("q1");
    a.Go(2);
    QCOMPARE(a.Get("age26").number().ToDouble(), 42.0);
    QCOMPARE(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("42"));
    w.hide();
  }

  // age26 is N(3): 1000 does not fit. The edit is refused with a reason (the engine's error stays
  // inside the model) and the record keeps its value.
  void AValueTooWideForItsFieldIsRefusedAndTheOldOneKept() {
    definition::testing::DemoProgram d;
    std::unique_ptr<FrmBrowse> window = Open(d, "q2", 3, true);
    QVERIFY(window != nullptr);
    BrowseModel& m = *window->model();
    d.screen.Clear();
    QVERIFY(!m.setData(m.index(2, 1), "1000", Qt::EditRole));
    engine::WorkArea& a = d.p->session.Area("q2");
    a.Go(3);
    QCOMPARE(a.Get("age26").number().ToDouble(), 2.0);
    QCOMPARE(m.data(m.index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("2"));
    QCOMPARE(d.screen.shown().size(), size_t{1});
    const std::string said = d.screen.shown()[0].text;
    QVERIFY2(said.find("1000") != std::string::npos && said.find("N(3)") != std::string::npos,
             said.c_str());
    window->hide();
  }
};

}  // namespace
}  // namespace velk::output::forms

QTEST_MAIN(velk::output::forms::FrmBrowseTest)
#include "frm_browse_test.moc"

// The selection grid over a small table: ticks from the field, a click written before its handler
// runs, a refusal put back, the current row following the record pointer, and the fixed looks.

#include "frame/forms/retrievgrid.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

#include "engine/session/session.h"
#include "frame/program.h"
#include "frame/scripted_screen.h"
#include "testing/temp_dir.h"

namespace velk::frame::forms {

namespace {

struct GridFixture {
  GridFixture() : p(dir.path(), screen) {
    p.session.set_default_dir(dir.path());
    engine::WorkArea& a = p.session.CreateTable(
        "tbltheme",
        {{.name = "lchosen", .type = 'L'}, {.name = "ctname_e", .type = 'C', .width = 20}});
    const char* names[] = {"Education", "Income", "Labour", "Housing"};
    bool chosen[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
      a.Append({engine::Value::Logical(chosen[i]), engine::Value::Text(names[i])});
    }
    a.GoTop();
    grid.setObjectName("GrdTheme");
    grid.resize(200, 120);
    grid.Bind(p, "tbltheme", {{"lchosen", RetrievGrid::kCheck}, {"ctname_e"}});
  }
  engine::WorkArea& area() { return p.session.Area("tbltheme"); }
  bool Chosen(uint32_t recno) {
    area().Go(recno);
    return area().Get("lchosen").logical();
  }
  Qt::CheckState Box(int row) {
    return grid.model()->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>();
  }
  // A click on the check box of a row, as the user gives it.
  void ClickBox(int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  }

  test::TempDir dir;
  ScriptedScreen screen;
  Program p;
  RetrievGrid grid;
};

}  // namespace

class RetrievGridTest : public QObject {
  Q_OBJECT
 private slots:
  void showsEveryRowWithItsTick() {
    GridFixture f;
    QCOMPARE(f.grid.RowCount(), 4);
    const Qt::CheckState want[] = {Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked};
    for (int r = 0; r < 4; ++r) QCOMPARE(f.Box(r), want[r]);
    QCOMPARE(f.grid.model()->index(1, 1).data().toString(), QString("Income"));
    // A filter on the table hides rows once the grid is refreshed.
    f.area().SetFilter("lchosen");
    f.grid.Refresh();
    QCOMPARE(f.grid.RowCount(), 2);
    QCOMPARE(f.grid.RecnoAt(1), 4u);
  }

  void looks() {
    GridFixture f;
    QVERIFY(f.grid.horizontalHeader()->isHidden());
    QVERIFY(f.grid.verticalHeader()->isHidden());
    QVERIFY(!f.grid.showGrid());
    QCOMPARE(f.grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(f.grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(f.grid.rowHeight(0), 19);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // The class alone is read-only: a click changes nothing.
    f.ClickBox(0);
    QVERIFY(!f.Chosen(1));
  }

  void clickWritesFieldBeforeHandler_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
  }
  void clickWritesFieldBeforeHandler() {
    QFETCH(bool, accept);
    GridFixture f;
    f.grid.SetCheckEditable(true);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    int calls = 0;
    f.grid.SetCheckClick([&](uint32_t recno, bool ticked) {
      ++calls;
      [&] {
        QCOMPARE(recno, 3u);
        QVERIFY(ticked);
        // Already written, and the pointer is on the clicked record.
        QCOMPARE(f.area().Recno(), 3u);
        QVERIFY(f.area().Get("lchosen").logical());
      }();
      return accept;
    });
    f.ClickBox(2);
    QCOMPARE(calls, 1);
    QCOMPARE(f.Chosen(3), accept);
    QCOMPARE(f.Box(2), accept ? Qt::Checked : Qt::Unchecked);
  }

  void handlerChangesOtherRows() {
    GridFixture f;
    f.grid.SetCheckEditable(true);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // One tick at a time: ticking a row unticks the others.
    f.grid.SetCheckClick([&](uint32_t recno, bool ticked) {
      if (ticked) f.area().ReplaceAll({{"lchosen", ".F."}}, "RECNO() <> " + std::to_string(recno));
      return true;
    });
    f.ClickBox(0);
    const Qt::CheckState want[] = {Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked};
    for (int r = 0; r < 4; ++r) QCOMPARE(f.Box(r), want[r]);
  }

  void currentRowIsRecordPointer() {
    GridFixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QCOMPARE(f.grid.currentIndex().row(), 0);
    QSignalSpy moved(&f.grid, &RetrievGrid::currentRecordChanged);
    // The user moves: the pointer follows.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {},
                      f.grid.visualRect(f.grid.model()->index(2, 1)).center());
    QCOMPARE(f.area().Recno(), 3u);
    QCOMPARE(moved.count(), 1);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.area().Recno(), 4u);
    // Code moves the pointer: the grid follows without reporting a move.
    f.area().Go(2);
    f.grid.SyncToPointer();
    QCOMPARE(f.grid.currentIndex().row(), 1);
    QCOMPARE(moved.count(), 2);
    // Refreshing keeps the pointer where it is.
    f.grid.Refresh();
    QCOMPARE(f.area().Recno(), 2u);
  }

  // Without a mouse: the arrows move the pointer, Space ticks through the click's steps (a
  // refusal put back too), and the focused grid marks its current row.
  void keyboard() {
    GridFixture f;
    f.grid.SetCheckEditable(true);
    std::vector<uint32_t> clicks;
    f.grid.SetCheckClick([&](uint32_t recno, bool) {
      clicks.push_back(recno);
      return recno != 4;
    });
    f.grid.show();
    f.grid.activateWindow();  // a server without a window manager activates no window by itself
    QVERIFY(QTest::qWaitForWindowActive(&f.grid));
    f.grid.setFocus();
    QVERIFY(f.grid.hasFocus());
    QApplication::processEvents();
    QVERIFY(!f.grid.FocusMark().isEmpty());
    QCOMPARE(f.grid.FocusMark().top(), f.grid.visualRect(f.grid.model()->index(0, 0)).top());
    const QImage focused = f.grid.grab().toImage();
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.area().Recno(), 3u);
    QCOMPARE(f.grid.FocusMark().top(), f.grid.visualRect(f.grid.model()->index(2, 0)).top());
    QTest::keyClick(&f.grid, Qt::Key_Space);
    QVERIFY(f.Chosen(3));
    QCOMPARE(f.Box(2), Qt::Checked);
    QTest::keyClick(&f.grid, Qt::Key_Space);
    QVERIFY(!f.Chosen(3));
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QTest::keyClick(&f.grid, Qt::Key_Space);  // unticking record 4 is refused
    QVERIFY(f.Chosen(4));
    QCOMPARE(f.Box(3), Qt::Checked);
    QCOMPARE(clicks, (std::vector<uint32_t>{3, 3, 4}));
    QDir().mkpath(VELK_ARTEFACTS_DIR);
    f.grid.grab().save(QString(VELK_ARTEFACTS_DIR) + "/retrievgrid_keyboard_focus.png");

    f.grid.clearFocus();
    QApplication::processEvents();
    QVERIFY(f.grid.FocusMark().isEmpty());
    f.area().Go(1);
    f.grid.SyncToPointer();
    QVERIFY(f.grid.grab().toImage() != focused);
  }

  // Rows shown for records the table no longer has (it was rebuilt smaller): a tick re-reads the
  // rows and writes nothing.
  void aTickOnAVanishedRecordRereadsTheRows() {
    GridFixture f;
    f.grid.SetCheckEditable(true);
    int calls = 0;
    f.grid.SetCheckClick([&](uint32_t, bool) { return ++calls > 0; });
    f.area().Zap();
    f.area().Append({engine::Value::Logical(false), engine::Value::Text("Health")});
    f.screen.Clear();
    f.grid.model()->setData(f.grid.model()->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(calls, 0);
    QVERIFY(f.screen.shown().empty());
    QCOMPARE(f.grid.RowCount(), 1);
  }

  void tableNotOpenShowsNoRows() {
    GridFixture f;
    f.p.session.Close("tbltheme");
    f.grid.Refresh();
    QCOMPARE(f.grid.RowCount(), 0);
  }
};

}  // namespace velk::frame::forms

QTEST_MAIN(velk::frame::forms::RetrievGridTest)
#include "retrievgrid_test.moc"

// The browse window offscreen: its caption in both languages, a large table opened without
// reading more than the rows on screen, and edits reaching the table of a run but not a table the
// Browse command opened.

#include "output/forms/frm_browse.h"

#include <QApplication>
#include <QTableView>
#include <QtTest>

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

 private slots:
  void CaptionCountsTheRowsInBothLanguages() {
    QCOMPARE(QString::fromStdString(BrowseCaption("MYQUERY", 57, "E")),
             QStringLiteral("MYQUERY           57 Records retrieved"));
    QCOMPARE(QString::fromStdString(BrowseCaption("MYQUERY", 0, "F")),
             QStringLiteral("MYQUERY            0 Enregistrements extraits"));
  }

  void ALargeTableReadsOnlyTheRowsOnScreen() {
    definition::testing::DemoProgram d;
    d.Start();
    MakeTable(d, "big", 300000);
    d.p->g.gcbrowsetable = "big";
    FrmBrowse w(*d.p);
    w.Browse(false);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.model()->rowCount(), 300000);
    QVERIFY(w.windowTitle().endsWith("    300000 Records retrieved"));
    QVERIFY(w.model()->reads() < 200);
    w.view()->scrollToBottom();
    QApplication::processEvents();
    QCOMPARE(w.model()->data(w.model()->index(299999, 0), Qt::DisplayRole).toString(),
             QStringLiteral("399999"));
    QVERIFY(w.model()->reads() < 400);
    // Read-only: the Browse command's table is not changed.
    QVERIFY(!(w.model()->flags(w.model()->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!w.model()->setData(w.model()->index(0, 1), "7", Qt::EditRole));
    w.hide();
  }

  void ARunsResultTakesEdits() {
    definition::testing::DemoProgram d;
    d.Start();
    MakeTable(d, "q1", 3);
    d.p->g.gcbrowsetable = "sql";
    d.p->g.gcfnamewithoutpath = "q1";
    FrmBrowse w(*d.p);
    w.Browse(false);
    BrowseModel& m = *w.model();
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
};

}  // namespace
}  // namespace velk::output::forms

QTEST_MAIN(velk::output::forms::FrmBrowseTest)
#include "frm_browse_test.moc"

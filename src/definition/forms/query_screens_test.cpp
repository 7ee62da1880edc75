// The query screens under Qt's offscreen platform: drawn from the query's state in both types of
// analysis and both languages, ticked through their grids, and the focus events that name the
// screen to return to. Each state is saved as a screenshot under the build's artefacts/.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "definition/forms/form_testing.h"
#include "definition/forms/install.h"
#include "definition/forms/query_screens_forms.h"
#include "definition/testing/demo.h"
#include "frame/data_dir.h"
#include "frame/forms/install.h"
#include "frame/forms/main_window.h"
#include "frame/forms/retrievgrid.h"
#include "frame/install.h"
#include "frame/language.h"
#include "frame/text.h"

using velk::definition::testing::Data;
using velk::definition::testing::DemoProgram;
using velk::frame::forms::RetrievGrid;
namespace vd = velk::definition;

namespace {

using velk::definition::forms::testing::Clipped;
using velk::definition::forms::testing::Shot;

int RowOf(RetrievGrid* g, const QString& text) {
  for (int r = 0; r < g->RowCount(); ++r) {
    if (g->model()->index(r, 1).data().toString().trimmed() == text) return r;
  }
  return -1;
}

// A click on a row's check box, as the grid takes it.
void Tick(RetrievGrid* g, const QString& text, bool on) {
  const int row = RowOf(g, text);
  QVERIFY2(row >= 0, qPrintable(text));
  g->model()->setData(g->model()->index(row, 0), on ? Qt::Checked : Qt::Unchecked,
                      Qt::CheckStateRole);
}

bool Checked(RetrievGrid* g, const QString& text) {
  return g->model()->index(RowOf(g, text), 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

struct Screens {
  explicit Screens(velk::definition::testing::DemoOptions o = {}) : d(o) {
    d.Start();
    forms = std::make_unique<vd::forms::QueryScreensForms>(*d.q);
    f = forms->subtheme();
    f->resize(800, 520);
    f->show();
  }
  ~Screens() { forms.reset(); }
  DemoProgram d;
  std::unique_ptr<vd::forms::QueryScreensForms> forms;
  vd::forms::FrmSubtheme* f;
};

// The program's main window as main.cpp builds it: the frame's Installs before Load, the query
// screens' after it, at the window set's start size.
struct MainScreens {
  explicit MainScreens(velk::definition::testing::DemoOptions o = {}) : window(), d(o) {
    velk::frame::Install(*d.p);
    velk::frame::forms::Install(*d.p, window);
    d.Start();
    forms = &vd::forms::Install(*d.q, window);
    f = forms->subtheme();
    window.resize(640, 470);
    window.show();
  }
  // The window outlives the program, whose release takes the forms and the menu off it.
  velk::frame::forms::MainWindow window;
  DemoProgram d;
  vd::forms::QueryScreensForms* forms;
  vd::forms::FrmSubtheme* f;
};

std::string DataDirOf(Data data) {
  const auto& program = velk::definition::testing::BuiltProgram(data);
  const char* name = data == Data::kTo1996 ? "demo data to1996" : "demo data full";
  return *velk::frame::PathText(program.parent_path() / name) + "/";
}

QStringList Rows(RetrievGrid* g) {
  QStringList out;
  for (int r = 0; r < g->RowCount(); ++r)
    out << g->model()->index(r, 1).data().toString().trimmed();
  return out;
}

}  // namespace

class QueryScreensTest : public QObject {
  Q_OBJECT
 private slots:
  void crossSectionalInEnglish() {
    Screens s;
    QCOMPARE(s.f->windowTitle(), QString("VELK Data Retrieval System: NEW QUERY"));
    QCOMPARE(s.f->CboUnitanal->count(), 9);  // the cross-sectional units
    QCOMPARE(s.f->CboUnitanal->currentText(), QString("Person"));
    QVERIFY(s.f->opgTypeAnal->button(1)->isChecked());
    QVERIFY(!s.f->GrdSubtheme->isVisible());
    QVERIFY(s.f->lblyear->isVisible());
    QVERIFY(!s.f->lblPanel->isVisible());
    QCOMPARE(s.f->lblyear->text(), QString("Reference years 1990-2004"));
    QCOMPARE(s.f->Grdyear->RowCount(), 15);
    QCOMPARE(s.f->Grdyear->model()->index(0, 1).data().toString().trimmed(), QString("2004"));
    QVERIFY(!s.f->cmdSubmit->isEnabled());

    Tick(s.f->GrdTheme, "Demographics", true);
    QVERIFY(s.f->GrdSubtheme->isVisible());
    QCOMPARE(s.f->GrdSubtheme->RowCount(), 2);
    Tick(s.f->Grdyear, "1996", true);
    Tick(s.f->Grdyear, "1997", true);
    QVERIFY(Checked(s.f->Grdyear, "1996"));
    QVERIFY(s.d.p->save_button_enabled);
    Shot(s.f, "cross_sectional_english");

    // Ticking another theme unticks the first.
    Tick(s.f->GrdTheme, "Identifiers and weights", true);
    QVERIFY(!Checked(s.f->GrdTheme, "Demographics"));
  }

  void aRefusedTickSetsTheBoxAndTheFieldBack() {
    Screens s;
    s.f->opgTypeAnal->button(2)->click();
    QCOMPARE(s.d.q->s.type_value, vd::kLongitudinalYear);
    QCOMPARE(s.f->Grdyear->RowCount(), 13);  // 1992 to 2004
    Tick(s.f->Grdyear, "1997", true);
    velk::engine::WorkArea& w = s.d.p->session.Area("tblwhere");
    w.AppendBlank();
    w.Replace("cwhereline", velk::engine::Value::Text("age26_1997 equals 5"));
    Tick(s.f->Grdyear, "1997", false);
    QCOMPARE(s.d.screen.MessageCodes(), std::vector<std::string>{"I00024"});
    QVERIFY(Checked(s.f->Grdyear, "1997"));
    QCOMPARE(s.d.Where("tblyear", "lchosen", "cyear"), std::vector<std::string>{"1997"});
    Shot(s.f, "longitudinal_years_refused_untick");
  }

  void panelInFrench() {
    Screens s({.language = "F"});
    QCOMPARE(s.f->windowTitle(),
             QString::fromUtf8("Système d'extraction de données de l'TAVO: NOUVELLE REQUÊTE"));
    QCOMPARE(s.f->CboUnitanal->currentText(), QString("Personne"));
    s.f->opgTypeAnal->button(3)->click();
    QVERIFY(!s.f->lblyear->isVisible());
    QVERIFY(s.f->lblPanel->isVisible());
    QCOMPARE(s.f->CboUnitanal->count(), 8);  // the longitudinal units
    QCOMPARE(s.f->Grdyear->RowCount(), 7);
    Tick(s.f->Grdyear, "2+3 (1999-2001)", true);
    QCOMPARE(s.d.p->g.gcPanel, std::string("2+3"));
    QCOMPARE(s.d.Where("tblyear", "lchosen", "cyear"),
             (std::vector<std::string>{"2001", "2000", "1999", "1998"}));
    // A second panel replaces the first while the query has no restriction or sort key.
    Tick(s.f->Grdyear, "3 (1999-2004)", true);
    QVERIFY(!Checked(s.f->Grdyear, "2+3 (1999-2001)"));
    Tick(s.f->GrdTheme, QString::fromUtf8("Démographie"), true);
    Shot(s.f, "panel_french");
  }

  void subsubthemeScreenAndTheFocusOrder() {
    Screens s;
    QEvent activate(QEvent::WindowActivate), deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(s.f->window(), &activate);
    QVERIFY(!s.d.p->g.glQueryregister);
    QCOMPARE(s.d.screen.shown().front().title, std::string("System Message 00048"));
    QVERIFY(!s.d.screen.StatusVisible());

    Tick(s.f->GrdTheme, "Family and household", true);
    Tick(s.f->GrdSubtheme, "Family composition", true);
    auto* ss = s.forms->subsubtheme();
    QVERIFY(ss->isVisible());
    QCOMPARE(ss->windowTitle(), QString("Sub Sub Theme: NEW QUERY"));
    QCOMPARE(ss->GrdSubsubtheme->RowCount(), 4);
    QCoreApplication::sendEvent(s.f->window(), &deactivate);
    QCOMPARE(s.d.p->g.gcwherefrom, std::string("FrmSubtheme"));
    Shot(ss, "subsubtheme_screen");

    QCoreApplication::sendEvent(ss, &deactivate);
    QCOMPARE(s.d.p->g.gcwherefrom, std::string("FrmSubsubtheme"));
    s.d.screen.Clear();
    QCoreApplication::sendEvent(s.f->window(), &activate);  // the check runs only once
    QVERIFY(s.d.screen.shown().empty());

    QTest::mouseClick(ss->CmdPrevious, Qt::LeftButton);
    QVERIFY(!ss->isVisible());
  }

  // Another data directory rebuilds the year or panel grid in every type of analysis: the rows
  // are the new table's, in display order, and the caption shows the new range.
  void dataDirectoryRebuildsTheGrids_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("cross-sectional")
        << vd::kCrossSectional
        << QStringList{"1996", "1995", "1994", "1993", "1992", "1991", "1990"};
    QTest::newRow("longitudinal years")
        << vd::kLongitudinalYear << QStringList{"1996", "1995", "1994", "1993", "1992"};
    QTest::newRow("panels") << vd::kLongitudinalPanel
                            << QStringList{"1 (1993-1996)", "2 (1996-1996)", "1+2 (1996-1996)"};
  }
  void dataDirectoryRebuildsTheGrids() {
    QFETCH(int, type);
    QFETCH(QStringList, rows);
    MainScreens s;
    if (type != vd::kCrossSectional) s.f->opgTypeAnal->button(type)->click();
    const int before = s.f->Grdyear->RowCount();
    s.d.screen.ChooseDirectory(DataDirOf(Data::kTo1996));
    velk::frame::cmddatadir_Click(*s.d.p);
    QVERIFY(s.d.screen.ScriptDone());
    QVERIFY(before > rows.size());
    QCOMPARE(Rows(s.f->Grdyear), rows);
    if (type != vd::kLongitudinalPanel) {
      QCOMPARE(s.f->lblyear->text(),
               QString(type == vd::kCrossSectional ? "Reference years 1990-1996"
                                                   : "Reference years 1992-1996"));
    }
    // A tick lands on the row shown.
    Tick(s.f->Grdyear, rows.front(), true);
    QVERIFY(s.d.screen.MessageCodes().empty() || s.d.screen.LastMessage()->code.rfind("E", 0) != 0);
    for (const auto& shown : s.d.screen.shown()) {
      QVERIFY(shown.kind != velk::frame::ScriptedScreen::Kind::kFatal);
    }
    if (type != vd::kLongitudinalPanel) {
      QCOMPARE(s.d.Where("tblyear", "lchosen", "cyear"),
               std::vector<std::string>{rows.front().toStdString()});
    }
    Shot(&s.window, QString("data_directory_rebuilt_%1").arg(type));
  }

  // Nothing is cut at the window set's start size, in either language, on the query screen and
  // the sub sub theme screen, with every theme's sub themes and every type's list shown.
  void nothingClippedAt640x470() {
    for (const char* lang : {"E", "F"}) {
      MainScreens s({.language = lang});
      QVERIFY(QTest::qWaitForWindowExposed(&s.window));
      QStringList clipped;
      for (int type : {vd::kCrossSectional, vd::kLongitudinalYear, vd::kLongitudinalPanel}) {
        if (type != s.d.q->s.type_value) s.f->opgTypeAnal->button(type)->click();
        for (int t = 0; t < s.f->GrdTheme->RowCount(); ++t) {
          const QString theme = s.f->GrdTheme->model()->index(t, 1).data().toString().trimmed();
          Tick(s.f->GrdTheme, theme, true);
          QApplication::processEvents();
          for (const QString& c : Clipped(s.f)) clipped << QString("type %1 %2").arg(type).arg(c);
        }
      }
      Shot(&s.window, QString("query_screen_640_%1").arg(lang));
      Tick(s.f->GrdTheme,
           lang == std::string("E") ? "Family and household"
                                    : QString::fromUtf8("Famille et ménage"),
           true);
      Tick(s.f->GrdSubtheme, s.f->GrdSubtheme->model()->index(0, 1).data().toString().trimmed(),
           true);
      auto* ss = s.forms->subsubtheme();
      if (ss->isVisible()) {
        QApplication::processEvents();
        clipped << Clipped(ss);
        Shot(ss, QString("subsubtheme_640_%1").arg(lang));
      }
      clipped.removeDuplicates();
      QVERIFY2(clipped.isEmpty(), qPrintable(QString(lang) + ": " + clipped.join(" | ")));
    }
  }

  // The sub sub theme screen opens centred on the main window, wholly on the screen.
  void subsubthemeOpensOnTheMainWindow() {
    MainScreens s;
    s.window.move(40, 30);
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    Tick(s.f->GrdTheme, "Family and household", true);
    Tick(s.f->GrdSubtheme, "Family composition", true);
    auto* ss = s.forms->subsubtheme();
    QVERIFY(ss->isVisible());
    const QPoint off = ss->frameGeometry().center() - s.window.frameGeometry().center();
    QVERIFY2(off.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
    QVERIFY(ss->screen()->availableGeometry().contains(ss->frameGeometry()));
  }
};

QTEST_MAIN(QueryScreensTest)
#include "query_screens_test.moc"

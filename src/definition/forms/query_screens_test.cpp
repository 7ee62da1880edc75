// The query screens under Qt's offscreen platform: drawn from the query's state in both types of
// analysis and both languages, ticked through their grids, and the focus events that name the
// screen to return to. Each state is saved as a screenshot under the build's artefacts/.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "definition/forms/query_screens_forms.h"
#include "definition/testing/demo.h"
#include "frame/forms/retrievgrid.h"

using velk::definition::testing::Data;
using velk::definition::testing::DemoProgram;
using velk::frame::forms::RetrievGrid;
namespace vd = velk::definition;

namespace {

void Shot(QWidget* w, const QString& name) {
  QDir().mkpath(VELK_ARTEFACTS_DIR);
  w->grab().save(QString(VELK_ARTEFACTS_DIR) + "/definition_" + name + ".png");
}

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
};

QTEST_MAIN(QueryScreensTest)
#include "query_screens_test.moc"

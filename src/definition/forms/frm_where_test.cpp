// The Query Wizard under Qt's offscreen platform: both pages in both languages, driven through
// their widgets, and every translation row of the wizard resolved. Screenshots go to artefacts/.

#include "definition/forms/frm_where.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "definition/forms/form_testing.h"
#include "definition/testing/query.h"
#include "definition/wizard.h"
#include "frame/language.h"

using velk::definition::testing::Query;
namespace vd = velk::definition;

namespace {

using velk::definition::forms::testing::Shot;

struct Forms {
  explicit Forms(const char* language, int type = vd::kCrossSectional)
      : t(type, "01", {.language = language}), w(*t.d.q) {
    vd::InstallWizard(w);
    t.Years(type == vd::kCrossSectional ? std::vector<std::string>{"1996"}
                                        : std::vector<std::string>{"1996", "1997"});
    t.Variables({"age26", "sex26"});
    form = std::make_unique<vd::forms::FrmWhere>(w, nullptr);
    velk::frame::setlang2(*t.d.p);
  }
  Query t;
  vd::Wizard w;
  std::unique_ptr<vd::forms::FrmWhere> form;
};

}  // namespace

class FrmWhereTest : public QObject {
  Q_OBJECT
 private slots:
  void bothPagesInBothLanguages_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("firstline");
    QTest::newRow("english") << "E"
                             << "Restrict Query"
                             << "Add"
                             << "sex26 equals 1";
    QTest::newRow("french") << "F" << QString::fromUtf8("Restreindre la requête") << "Ajouter"
                            << QString::fromUtf8("sex26 égal 1");
  }
  void bothPagesInBothLanguages() {
    QFETCH(QString, language);
    QFETCH(QString, tab);
    QFETCH(QString, add);
    QFETCH(QString, firstline);
    Forms f(language.toLatin1().constData(), vd::kLongitudinalYear);
    auto* form = f.form.get();
    vd::cmdrestrict_Click(f.w);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Pageframe1->tabText(1), tab);
    QCOMPARE(form->CmdAdd->text(), add);
    QVERIFY(form->cboYears->isVisible());
    // sex26 from its code list, then age26 typed.
    form->CboFields->setCurrentIndex(1);
    emit form->CboFields->activated(1);
    QVERIFY(form->CboValue->isVisible());
    QTest::mouseClick(form->CmdAdd, Qt::LeftButton);
    form->CboFields->setCurrentIndex(0);
    emit form->CboFields->activated(0);
    QVERIFY(form->Txtvalue->isVisible());
    QTest::keyClicks(form->Txtvalue, "50");
    QTest::mouseClick(form->CmdAdd, Qt::LeftButton);
    QCOMPARE(form->GrdRestriction->count(), 2);
    QCOMPARE(form->GrdRestriction->item(0)->text().trimmed(),
             firstline.replace("sex26", "sex26_1997"));
    QVERIFY(form->CmdAndOr->isEnabled());
    Shot(form, "wizard_restrict_" + language);

    form->Pageframe1->setCurrentIndex(0);
    QCOMPARE(f.w.page, vd::kPageOrder);
    QCOMPARE(form->Grdqueryflds->count(), 2);
    form->Grdqueryflds->setCurrentRow(1);
    QVERIFY(form->OrdcboYears->isEnabled());
    QTest::mouseClick(form->OrdCmdAdd, Qt::LeftButton);
    QCOMPARE(form->Grdordbyflds->count(), 1);
    QCOMPARE(form->Grdordbyflds->item(0)->text(), QString("A  sex26_1997"));
    Shot(form, "wizard_order_" + language);
    QTest::mouseClick(form->CmdSaveOrder, Qt::LeftButton);
    QVERIFY(!form->isVisible());
  }

  void everyRowOfTheWizardResolves() {
    Forms f("E");
    const auto rows = velk::definition::forms::testing::ApplyFormRows(*f.t.d.p, {"FrmWhere"}, true);
    QVERIFY2(rows.failure.empty(), rows.failure.c_str());
    QCOMPARE(rows.applied, 2 * 25);
  }
};

QTEST_MAIN(FrmWhereTest)
#include "frm_where_test.moc"

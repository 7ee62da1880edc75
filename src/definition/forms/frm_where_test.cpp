// The Query Wizard under Qt's offscreen platform: both pages in both languages, driven through
// their widgets, and every translation row of the wizard resolved. Screenshots go to artefacts/.

#include "definition/forms/frm_where.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "definition/forms/form_testing.h"
#include "definition/testing/query.h"
#include "definition/wizard.h"
#include "frame/language.h"

using velk::definition::testing::Query;
namespace vd = velk::definition;

namespace {

using velk::definition::forms::testing::Clipped;
using velk::definition::forms::testing::Shot;

// A click on a cell of the sort list, as the user gives it.
void ClickCell(QTableWidget* t, int row, int column) {
  // visualRect gives viewport coordinates, so the click must go to the viewport and not to the
  // table, whose origin can differ.
  const QRect cell = t->visualRect(t->model()->index(row, column));
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
}

// One string for each row, direction first, such as "A age26". Every cell must hold an item, as
// DrawSortList ensures.
QStringList Directions(QTableWidget* t) {
  QStringList out;
  for (int r = 0; r < t->rowCount(); ++r)
    out << t->item(r, 0)->text() + " " + t->item(r, 1)->text();
  return out;
}

// A query with two variables, its wizard and the wizard's form, ready to be opened by a command.
// The cross-sectional type gets one year and any other type two.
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
  // The order matters: members are destroyed from the last to the first, so the form goes before
  // the wizard it draws, and the wizard before its query.
  Query t;
  vd::Wizard w;
  std::unique_ptr<vd::forms::FrmWhere> form;
};

}  // namespace

// Each test builds its own Forms, and the clipping test one for each combination, so no query, key
// or restriction carries over.
class FrmWhereTest : public QObject {
  Q_OBJECT
 private slots:
  // The first line is given without a year; the test puts the column's year suffix in before
  // comparing.
  void bothPagesInBothLanguages_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("firstline");
    QTest::addColumn<QString>("longname");
    QTest::newRow("english") << "E"
                             << "Restrict Query"
                             << "Add"
                             << "sex26 equals 1"
                             << "Sex";
    QTest::newRow("french") << "F" << QString::fromUtf8("Restreindre la requête") << "Ajouter"
                            << QString::fromUtf8("sex26 égal 1") << "Sexe";
  }
  void bothPagesInBothLanguages() {
    QFETCH(QString, language);
    QFETCH(QString, tab);
    QFETCH(QString, add);
    QFETCH(QString, firstline);
    QFETCH(QString, longname);
    // Two years are needed here: they make the year boxes visible and give the columns a year
    // suffix.
    Forms f(language.toLatin1().constData(), vd::kLongitudinalYear);
    auto* form = f.form.get();
    vd::cmdrestrict_Click(f.w);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Pageframe1->tabText(1), tab);
    QCOMPARE(form->CmdAdd->text(), add);
    QVERIFY(form->cboYears->isVisible());
    // sex26 from its code list, then age26 typed.
    form->CboFields->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, the signal the page listens to, so the user's pick
    // is completed by hand.
    emit form->CboFields->activated(1);
    QVERIFY(form->CboValue->isVisible());
    QCOMPARE(form->Edtlname->text(), longname);
    QTest::mouseClick(form->CmdAdd, Qt::LeftButton);
    form->CboFields->setCurrentIndex(0);
    emit form->CboFields->activated(0);
    QVERIFY(form->Txtvalue->isVisible());
    // Real key strokes are used because the page listens to textEdited, which setText does not
    // emit. Typing alone must enable Add for the click that follows.
    QTest::keyClicks(form->Txtvalue, "50");
    QTest::mouseClick(form->CmdAdd, Qt::LeftButton);
    QCOMPARE(form->GrdRestriction->count(), 2);
    // The row begins with its connective and a space, hence the trim. "sex26 equals 1" is expected
    // as "sex26_1997 equals 1", with the later of the two years.
    QCOMPARE(form->GrdRestriction->item(0)->text().trimmed(),
             firstline.replace("sex26", "sex26_1997"));
    QVERIFY(form->CmdAndOr->isEnabled());
    Shot(form, "wizard_restrict_" + language);

    form->Pageframe1->setCurrentIndex(0);
    // Changing the tab must also move the wizard's own page, not only the widget.
    QCOMPARE(f.w.page, vd::kPageOrder);
    QCOMPARE(form->Grdqueryflds->count(), 2);
    form->Grdqueryflds->setCurrentRow(1);
    QCOMPARE(form->edtlname->text(), longname);
    QVERIFY(form->OrdcboYears->isEnabled());
    QTest::mouseClick(form->OrdCmdAdd, Qt::LeftButton);
    QCOMPARE(form->Grdordbyflds->rowCount(), 1);
    // A new key starts with direction A.
    QCOMPARE(form->Grdordbyflds->item(0, 0)->text(), QString("A"));
    QCOMPARE(form->Grdordbyflds->item(0, 1)->text(), QString("sex26_1997"));
    Shot(form, "wizard_order_" + language);
    // A click on the page itself, beside its controls, leaves no key picked to add or remove.
    form->Grdqueryflds->setCurrentRow(0);
    // Add is checked as enabled first, so that finding it disabled below proves the click on the
    // page did it.
    QVERIFY(form->OrdCmdAdd->isEnabled());
    QWidget* page = form->findChild<QWidget*>("PgeOrdby");
    // Two pixels in from the left and bottom edges lies in the layout's margin, so the page itself
    // gets the click and not one of its controls.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(2, page->height() - 2));
    QVERIFY(!form->OrdCmdAdd->isEnabled() && !form->OrdCmdRemove->isEnabled());
    QTest::mouseClick(form->CmdSaveOrder, Qt::LeftButton);
    QVERIFY(!form->isVisible());
  }

  // The sort list is a grid of the direction and the column: a click on a key's direction cell
  // picks that key and toggles its direction only; a click on its column cell only picks it.
  void sortListTogglesTheClickedDirection() {
    // With the default type and its single year, the columns carry no year suffix.
    Forms f("E");
    auto* form = f.form.get();
    vd::cmdorderby_Click(f.w);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    for (int i = 0; i < 2; ++i) {
      // Row 0 is picked both times and the keys come out as age26, then sex26, so an added field
      // must leave the list.
      form->Grdqueryflds->setCurrentRow(0);
      QTest::mouseClick(form->OrdCmdAdd, Qt::LeftButton);
    }
    QTableWidget* t = form->Grdordbyflds;
    QCOMPARE(Directions(t), (QStringList{"A age26", "A sex26"}));
    QVERIFY(!t->horizontalHeader()->isVisible());
    // One click both picks the second key and toggles it, although the pick redraws the page
    // between press and release.
    ClickCell(t, 1, 0);
    QCOMPARE(Directions(t), (QStringList{"A age26", "D sex26"}));
    QCOMPARE(f.w.o.key_item, 1);
    QVERIFY(form->OrdCmdRemove->isEnabled());
    // The name column moves the pick to the first key and must leave both directions as they are.
    ClickCell(t, 0, 1);
    QCOMPARE(f.w.o.key_item, 0);
    QCOMPARE(Directions(t), (QStringList{"A age26", "D sex26"}));
    ClickCell(t, 1, 0);
    QCOMPARE(Directions(t), (QStringList{"A age26", "A sex26"}));
    // The stored keys are compared too, so the grid cannot merely look right.
    const auto keys = vd::SortKeys(*f.t.d.p);
    QCOMPARE(keys.size(), size_t{2});
    QCOMPARE(QString::fromStdString(keys[1].cascdesc), QString("A"));
    QTest::mouseClick(form->Cmdcancel, Qt::LeftButton);
    // Cancel must take back both keys added since the page was opened.
    QVERIFY(vd::SortKeys(*f.t.d.p).empty());
  }

  // At the window set's start size, neither page cuts a caption, a button or a row, in either
  // language and either type of analysis (the year lists shown).
  void nothingClippedAt640x470() {
    for (const char* lang : {"E", "F"}) {
      for (int type : {vd::kCrossSectional, vd::kLongitudinalYear}) {
        Forms f(lang, type);
        auto* form = f.form.get();
        vd::cmdorderby_Click(f.w);
        // Sizes are final only once the window is on screen, so measuring waits for that.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY2(form->width() <= 640 && form->height() <= 470,
                 qPrintable(QString("%1x%2").arg(form->width()).arg(form->height())));
        form->Grdqueryflds->setCurrentRow(1);
        QTest::mouseClick(form->OrdCmdAdd, Qt::LeftButton);
        // Picks and toggles the key, so the page is measured with a current row in the sort list.
        ClickCell(form->Grdordbyflds, 0, 0);
        QStringList clipped = Clipped(form);
        Shot(form, QString("wizard_order_640_%1_%2").arg(lang).arg(type));
        form->Pageframe1->setCurrentIndex(1);
        // Lets the newly shown page finish its pending layout before it is measured.
        QApplication::processEvents();
        clipped << Clipped(form);
        Shot(form, QString("wizard_restrict_640_%1_%2").arg(lang).arg(type));
        // Checked after both pages are measured and drawn to file, so a failure names every
        // clipped control and the pictures exist.
        QVERIFY2(clipped.isEmpty(),
                 qPrintable(QString("%1 %2: ").arg(lang).arg(type) + clipped.join(" | ")));
        QTest::mouseClick(form->CmdCancel, Qt::LeftButton);
      }
    }
  }

  void everyRowOfTheWizardResolves() {
    Forms f("E");
    const auto rows = velk::definition::forms::testing::ApplyFormRows(*f.t.d.p, {"FrmWhere"}, true);
    QVERIFY2(rows.failure.empty(), rows.failure.c_str());
    // The count is exact: a row added to or dropped from the wizard's translations fails here
    // until the number is changed with it.
    QCOMPARE(rows.applied, 2 * 25);
  }
};

// Supplies main with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(FrmWhereTest)
#include "frm_where_test.moc"

// The Find box under Qt's offscreen platform, over the variables screen: a search typed and found
// in both languages, the matched type box turned white, Cancel giving the commands back, the box's
// settings kept to the next opening, and every translation row of the box resolved. Screenshots
// go to artefacts/.

#include "definition/forms/frm_find.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

#include "definition/commands.h"
#include "definition/find.h"
#include "definition/forms/form_testing.h"
#include "definition/forms/frm_variables.h"
#include "definition/forms/query_screens_forms.h"
#include "definition/testing/query.h"
#include "frame/forms/retrievgrid.h"
#include "frame/language.h"

using velk::definition::testing::Query;
namespace vd = velk::definition;

namespace {

using velk::definition::forms::testing::Shot;

// The background of a detail box, read from its drawing (right of any text).
QColor Background(QLineEdit* box) {
  return box->grab().toImage().pixelColor(box->width() - 6, box->height() / 2);
}

QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    dark.setColor(group, QPalette::Text, QColor(190, 190, 190));
    dark.setColor(group, QPalette::WindowText, QColor(190, 190, 190));
  }
  return dark;
}

// The darkest pixel inside a box's frame: its text's colour where it shows a text.
int DarkestInside(QLineEdit* box) {
  const QImage image = box->grab().toImage();
  int darkest = 255;
  for (int y = 4; y < image.height() - 4; ++y) {
    for (int x = 4; x < image.width() - 4; ++x) {
      darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    }
  }
  return darkest;
}

struct Forms {
  explicit Forms(const char* language) : t(vd::kCrossSectional, "01", {.language = language}) {
    t.Years({"1996"});
    screens = std::make_unique<vd::forms::QueryScreensForms>(*t.d.q);
    find = std::make_unique<vd::forms::FrmFind>(*t.d.q, nullptr);
    velk::frame::setlang2(*t.d.p);
    v = screens->variables();
    t.d.p->g.gcwherefrom = "FrmSubtheme";
  }
  ~Forms() {
    find.reset();
    screens.reset();
  }
  // The names the variables screen lists.
  QStringList Listed() {
    QStringList names;
    for (int r = 0; r < v->grdvariables->RowCount(); ++r) {
      names << v->grdvariables->model()->index(r, 1).data().toString().trimmed();
    }
    return names;
  }
  Query t;
  std::unique_ptr<vd::forms::QueryScreensForms> screens;
  std::unique_ptr<vd::forms::FrmFind> find;
  vd::forms::FrmVariables* v;
};

}  // namespace

class FrmFindTest : public QObject {
  Q_OBJECT
 private slots:
  void findsCancelsAndKeepsItsSettings_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("title");
    QTest::newRow("english") << "E"
                             << "Find &Next"
                             << "Search Data Definitions: NEW QUERY";
    QTest::newRow("french") << "F"
                            << "&Suivant"
                            << QString::fromUtf8(
                                   "Recherche de définition de donnée: NOUVELLE "
                                   "REQUÊTE");
  }
  void findsCancelsAndKeepsItsSettings() {
    QFETCH(QString, language);
    QFETCH(QString, next);
    QFETCH(QString, title);
    Forms f(language.toLatin1().constData());
    vd::forms::FrmFind* box = f.find.get();
    QVERIFY(!box->isVisible());
    vd::cmdfind_Click(*f.t.d.q);
    QVERIFY(box->isVisible() && f.v->isVisible());
    QCOMPARE(f.v->windowTitle(), title);
    QCOMPARE(box->cmdFind->text(), next);
    QVERIFY(f.Listed().isEmpty());
    QVERIFY(!box->cmdFind->isEnabled());
    QVERIFY(box->optSvname->isChecked() && !box->chkCase->isChecked());
    QVERIFY(!vd::CommandEnabled(*f.t.d.p, "cmdfind"));
    QVERIFY(!vd::CommandEnabled(*f.t.d.p, "cmdrestrict"));

    // Blanks alone keep Find Next grey; the word found in the short names, one at a time.
    QTest::keyClicks(box->cboString->lineEdit(), "  ");
    QVERIFY(!box->cmdFind->isEnabled());
    box->cboString->lineEdit()->clear();
    QTest::keyClicks(box->cboString->lineEdit(), "inc");
    QVERIFY(box->cmdFind->isEnabled());
    QTest::mouseClick(box->cmdFind, Qt::LeftButton);
    QCOMPARE(f.Listed(), QStringList{"atINC34"});
    // Enter in the search text presses Find Next.
    QTest::keyClick(box->cboString->lineEdit(), Qt::Key_Return);
    QCOMPARE(f.Listed(), QStringList{"cfINC24"});
    QCOMPARE(box->cboString->currentText(), QString("inc"));

    // All: a type word matched shows in capitals in a white type box; the length box stays grey.
    box->optAll->click();
    QCOMPARE(f.t.d.q->s.find.scope, vd::kScopeAll);
    box->cboString->lineEdit()->selectAll();
    QTest::keyClicks(box->cboString->lineEdit(), "num");
    QTest::mouseClick(box->cmdFind, Qt::LeftButton);
    QCOMPARE(f.Listed().size(), 1);
    QVERIFY2(f.v->txttype->text().startsWith("NUM"), qPrintable(f.v->txttype->text()));
    QCOMPARE(Background(f.v->txttype), QColor(255, 255, 255));
    QCOMPARE(Background(f.v->txtlength), QColor(192, 192, 192));
    // The grey boxes' texts read dark on their grey, in the light palette and in a dark one.
    for (const QPalette& palette : {QApplication::palette(), DarkPalette()}) {
      f.v->setPalette(palette);
      QVERIFY(!f.v->txtlength->text().isEmpty());
      QVERIFY2(DarkestInside(f.v->txtlength) < 80,
               qPrintable(QString::number(DarkestInside(f.v->txtlength))));
    }
    f.v->setPalette(QApplication::palette());
    Shot(box, "find_box_" + language);
    Shot(f.v, "find_match_" + language);

    // Cancel: the highlight undone, the commands back, the screen the user came from.
    QTest::mouseClick(box->cmdCancel, Qt::LeftButton);
    QVERIFY(!box->isVisible() && !f.v->isVisible());
    QVERIFY(vd::CommandEnabled(*f.t.d.p, "cmdfind"));
    QVERIFY(vd::CommandEnabled(*f.t.d.p, "mnuview"));
    QVERIFY(vd::CommandEnabled(*f.t.d.p, "mnuimport"));
    for (const std::string& name : f.t.d.Column("tblvarbi", "v_name")) {
      QVERIFY2(name.find("INC") == std::string::npos, name.c_str());
    }
    for (const std::string& type : f.t.d.Column("tblvarbi", "v_typee")) {
      QVERIFY2(type.find("NUM") == std::string::npos, type.c_str());
    }

    // The next opening keeps the text, the scope and Match case, and starts grey.
    box->chkCase->click();
    vd::cmdfind_Click(*f.t.d.q);
    QVERIFY(box->isVisible());
    QCOMPARE(box->cboString->currentText(), QString("num"));
    QVERIFY(box->optAll->isChecked() && box->chkCase->isChecked());
    QVERIFY(box->cmdFind->isEnabled());
    QCOMPARE(Background(f.v->txttype), QColor(192, 192, 192));
    // Escape and the window's close leave it open: only Cancel closes it.
    QTest::keyClick(box, Qt::Key_Escape);
    box->close();
    QVERIFY(box->isVisible());
  }

  void everyRowOfTheBoxResolves() {
    Forms f("E");
    const auto rows = velk::definition::forms::testing::ApplyFormRows(*f.t.d.p, {"frmFind"}, true);
    QVERIFY2(rows.failure.empty(), rows.failure.c_str());
    QCOMPARE(rows.applied, 2 * 9);
    QCOMPARE(f.find->windowTitle(), QString("Find"));
    QCOMPARE(f.find->chkCase->text(), QString("Match c&ase"));
  }
};

QTEST_MAIN(FrmFindTest)
#include "frm_find_test.moc"

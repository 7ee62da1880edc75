// The About box under Qt's offscreen platform: its texts in both languages, OK and the close
// button hiding it for the next showing, and every translation row of the box resolved.
// Screenshots go to artefacts/.

#include "definition/forms/frm_about.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "definition/about.h"
#include "definition/forms/form_testing.h"
#include "definition/testing/query.h"
#include "frame/language.h"

using velk::definition::testing::Query;
namespace vd = velk::definition;

namespace {

using velk::definition::forms::testing::Shot;

// The members are destroyed in reverse order: the form goes first, and its destructor still writes
// to `about`, which in turn is built on the program in `t`. Keep the declarations in this order.
struct Box {
  explicit Box(const char* language = "E")
      : t(vd::kCrossSectional, "01", {.language = language}), about(*t.d.p) {
    vd::InstallAbout(about);
    form = std::make_unique<vd::forms::FrmAbout>(about);
  }
  QString Label(const char* name) const { return form->label(name)->text(); }
  Query t;
  vd::About about;
  std::unique_ptr<vd::forms::FrmAbout> form;
};

}  // namespace

class AboutBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void shownInEnglishAndHiddenByOk() {
    Box b;
    QVERIFY(!b.form->isVisible());
    // The second round shows that OK only hid the window and that it can come back.
    for (int i = 0; i < 2; ++i) {
      vd::frmAbout_Show(b.about);
      QVERIFY(b.form->isVisible());
      QCOMPARE(b.form->windowTitle(), QString("About VELKDRS"));
      QCOMPARE(b.Label("lblInquiries"), QString("Please direct all inquiries to:"));
      QCOMPARE(b.Label("lblContact2"), QString("(Survey Operations Division)"));
      QCOMPARE(b.Label("lblInternet2"), QString("velk-help@example.org"));
      QVERIFY(!b.Label("lblVersion2").isEmpty());
      QVERIFY(
          !(b.form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
      if (i == 0) Shot(b.form.get(), "about_box_english");
      QTest::mouseClick(b.form->cmdOK, Qt::LeftButton);
      QVERIFY(!b.form->isVisible());
      // The window and the state behind it are checked apart, since either could change without
      // the other.
      QVERIFY(!b.about.visible);
    }
    // The close button and Escape hide it as OK does.
    vd::frmAbout_Show(b.about);
    // close() reaches closeEvent, which ignores the event; the window is hidden all the same,
    // through About.
    b.form->close();
    QVERIFY(!b.form->isVisible());
    QVERIFY(!b.about.visible);
    vd::frmAbout_Show(b.about);
    QTest::keyClick(b.form.get(), Qt::Key_Escape);
    QVERIFY(!b.form->isVisible());
    QVERIFY(!b.about.visible);
  }

  void frenchAndTheLanguageSwitchWhileShown() {
    Box b("F");
    vd::frmAbout_Show(b.about);
    QCOMPARE(b.form->windowTitle(), QString::fromUtf8("À propos de VELKDRS"));
    QCOMPARE(b.Label("lblContact1"), QString::fromUtf8("Services d'accès aux données"));
    QCOMPARE(b.Label("lblFax1"), QString::fromUtf8("Télécopieur:"));
    Shot(b.form.get(), "about_box_french");
    // No second show here: the switch alone must redraw the open box in English.
    velk::frame::CmdChooseLang_Click(*b.t.d.p);
    QVERIFY(b.form->isVisible());
    QCOMPARE(b.Label("lblFax1"), QString("Fax:"));
    QCOMPARE(b.form->windowTitle(), QString("About VELKDRS"));
  }

  void everyRowOfTheBoxResolves() {
    Box b;
    // With false the rows that do not apply to the query on screen are tried as well.
    const auto rows =
        velk::definition::forms::testing::ApplyFormRows(*b.t.d.p, {"frmAbout"}, false);
    QVERIFY2(rows.failure.empty(), rows.failure.c_str());
    // ApplyFormRows goes through the rows once for French and once for English, so the 19 rows of
    // the box count 38. A row added for frmAbout changes the 19.
    QCOMPARE(rows.applied, 2 * 19);
  }
};

QTEST_MAIN(AboutBoxTest)
#include "frm_about_test.moc"

// The variables screen and the run's two dialogs under Qt's offscreen platform: the listings in
// both languages, a refused tick, the details of the current variable, the dialogs' Back and
// Submit, and every translation row of these forms resolved. Screenshots go to artefacts/.

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "definition/commands.h"
#include "definition/forms/form_testing.h"
#include "definition/forms/frm_variables.h"
#include "definition/forms/query_screens_forms.h"
#include "definition/forms/run_dialogs_forms.h"
#include "definition/run_dialogs.h"
#include "definition/testing/query.h"
#include "definition/themes.h"
#include "frame/forms/retrievgrid.h"
#include "frame/language.h"

using velk::definition::testing::Query;
using velk::frame::forms::RetrievGrid;
namespace vd = velk::definition;

namespace {

using velk::definition::forms::testing::Shot;

// Finds a variable's row by the trimmed text of column 1; column 0 holds the tick and column 2 the
// label. It searches the rows the grid lists at that moment, so a variable that a filter hides
// gives -1.
int RowOf(RetrievGrid* g, const QString& name) {
  for (int r = 0; r < g->RowCount(); ++r) {
    if (g->model()->index(r, 1).data().toString().trimmed() == name) return r;
  }
  return -1;
}

// One query with its screens and dialogs. Members are built in declaration order: the query first,
// then the dialogs over its q, and the forms in the constructor body, since they are made from
// both.
struct Forms {
  explicit Forms(const char* language = "E", int type = vd::kCrossSectional)
      : t(type, "01", {.language = language}), dialogs(*t.d.q) {
    vd::InstallDialogs(dialogs);
    screens = std::make_unique<vd::forms::QueryScreensForms>(*t.d.q);
    dialog_forms = std::make_unique<vd::forms::RunDialogsForms>(dialogs);
    // Runs once both sets of forms exist, so the texts of the chosen language are applied with the
    // widgets in place.
    velk::frame::setlang2(*t.d.p);
    v = screens->variables();
  }
  // The forms go before the dialogs and the query they were built on, which are destroyed after
  // this body.
  ~Forms() {
    dialog_forms.reset();
    screens.reset();
  }
  // Reaches the variables screen as a user would: each tick is written to the table, then the
  // grid's click handler acts on it. The theme has to come first, because sub themes are listed
  // under a ticked theme.
  void Walk(const char* theme, const char* subtheme) {
    t.d.Tick("tbltheme", "ct_code", theme, true);
    vd::GrdTheme_Click(*t.d.q);
    t.d.Tick("tblsthem", "ct_code", subtheme, true);
    vd::GrdSubtheme_Click(*t.d.q);
  }
  // Ticks through the grid's model with the check state role, so the screen's own handling of a
  // tick runs and may refuse it. An unlisted name records a failure but leaves this helper alone;
  // the calling test goes on.
  void Tick(const QString& name, bool on) {
    const int row = RowOf(v->grdvariables, name);
    QVERIFY2(row >= 0, qPrintable(name));
    v->grdvariables->model()->setData(v->grdvariables->model()->index(row, 0),
                                      on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
  bool Checked(const QString& name) {
    auto idx = v->grdvariables->model()->index(RowOf(v->grdvariables, name), 0);
    return idx.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  Query t;
  vd::RunDialogs dialogs;
  std::unique_ptr<vd::forms::QueryScreensForms> screens;
  std::unique_ptr<vd::forms::RunDialogsForms> dialog_forms;
  // Not owned here: it comes from screens and must not be used once screens is reset.
  vd::forms::FrmVariables* v;
};

}  // namespace

// Each slot builds its own Forms, so no tick, filter or language carries over from one test to the
// next.
class VariablesDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void defaultListingInEnglish() {
    Forms f;
    f.Walk("02000", "02100");
    QVERIFY(f.v->isVisible());
    QCOMPARE(f.v->windowTitle(), QString("Variables: NEW QUERY"));
    // The default listing is left by Previous; OK and Cancel belong to the listings opened by a
    // command.
    QVERIFY(f.v->CmdPrevious->isVisible() && !f.v->cmdOK->isVisible());
    QCOMPARE(f.v->CmdPrevious->text().trimmed(), QString("<< Previous"));
    QVERIFY(RowOf(f.v->grdvariables, "age26") >= 0);
    QCOMPARE(f.v->grdvariables->model()
                 ->index(RowOf(f.v->grdvariables, "sex26"), 2)
                 .data()
                 .toString()
                 .trimmed(),
             QString("Sex"));
    // Making a row current, without ticking it, is what fills the type, the code list and the
    // description checked below.
    f.v->grdvariables->setCurrentIndex(
        f.v->grdvariables->model()->index(RowOf(f.v->grdvariables, "sex26"), 1));
    QCOMPARE(f.v->txttype->text(), QString("Character"));
    QVERIFY(f.v->grdcodes->count() >= 2);
    QVERIFY(!f.v->edtdesc->toPlainText().isEmpty());
    f.Tick("age26", true);
    QVERIFY(f.Checked("age26"));
    // The first ticked variable is enough to enable the command.
    QVERIFY(vd::CommandEnabled(*f.t.d.p, "cmdviewresults"));
    Shot(f.v, "variables_default_english");
    QTest::mouseClick(f.v->CmdPrevious, Qt::LeftButton);
    QVERIFY(!f.v->isVisible());
  }

  void selectedAndSearchListingsInFrench() {
    Forms f("F");
    f.Walk("02000", "02100");
    QCOMPARE(f.v->CmdPrevious->text().trimmed(), QString::fromUtf8("<< Précédent"));
    QCOMPARE(f.v->grdvariables->model()
                 ->index(RowOf(f.v->grdvariables, "sex26"), 2)
                 .data()
                 .toString()
                 .trimmed(),
             QString("Sexe"));
    f.Tick("age26", true);
    // The selected listing as its command sets it up: caption row 3, OK and Cancel.
    f.t.d.p->g.gnVariablecaption = 3;
    f.t.d.q->s.variables_previous = false;
    f.t.d.q->s.variables_ok_cancel = true;
    f.t.d.p->session.Area("tblvarbi").SetFilter("lchosen");
    // The caption number is set before this call, which applies the language's texts; Redraw then
    // brings in the new filter and buttons.
    velk::frame::setlang2(*f.t.d.p);
    vd::Redraw(*f.t.d.q, vd::Part::kVariables);
    // U+00CA is the accented capital E. Adding it as a QChar keeps the literals around it plain
    // ASCII.
    QCOMPARE(f.v->windowTitle(),
             QString("Liste des variables choisies: NOUVELLE REQU") + QChar(0xCA) + QString("TE"));
    QVERIFY(f.v->cmdOK->isVisible() && f.v->cmdCancel->isVisible());
    QCOMPARE(f.v->cmdCancel->text(), QString("Annuler"));
    // The lchosen filter leaves age26 alone, the one variable ticked above.
    QCOMPARE(f.v->grdvariables->RowCount(), 1);
    Shot(f.v, "variables_selected_french");

    // The search listing: a tick the unit does not offer is set back, box and field.
    f.t.d.p->g.gnVariablecaption = 2;
    velk::frame::setlang2(*f.t.d.p);
    f.t.d.q->s.variables_ok_cancel = false;
    // Replaces the service so that the Find box counts as open without its window being shown.
    f.t.d.p->services.find_visible = [] { return true; };
    // The comparison matches on the start of the name: 'abs' has to list absrs30, or the tick
    // below would find no row.
    f.t.d.p->session.Area("tblvarbi").SetFilter("v_name = 'abs'");
    vd::Redraw(*f.t.d.q, vd::Part::kVariables);
    QVERIFY(f.v->windowTitle().startsWith("Recherche"));
    f.Tick("absrs30", true);
    QCOMPARE(f.t.d.screen.MessageCodes(), std::vector<std::string>{"I00026"});
    QVERIFY(!f.Checked("absrs30"));
    QCOMPARE(f.t.d.Where("tblvarbi", "lchosen", "v_name"), std::vector<std::string>{});
    Shot(f.v, "variables_search_refused");
  }

  void optionsSubmitAndBack() {
    Forms f("E", vd::kLongitudinalYear);
    f.t.Years({"1996", "1997"});
    f.t.Variables({"age26"});
    std::vector<std::string> runs;
    // Records the weight in force at each submission instead of running the query, so the list
    // shows both how often a run was started and with which weight.
    f.t.d.p->services.submitquery = [&] { runs.push_back(f.t.d.p->g.gcWeight); };
    auto* o = f.dialog_forms->options();
    vd::frmOptions_Show(f.dialogs);
    QVERIFY(o->isVisible());
    QCOMPARE(o->windowTitle(), QString("Options"));
    QCOMPARE(o->cmdOK->text(), QString("&Submit"));
    // This query is longitudinal, with two years and a variable. In dialogsInFrench, where the
    // query is cross-sectional with nothing chosen, the same box is disabled.
    QVERIFY(o->chkOutofscope->isEnabled());
    // The object name is checked along with the index, so a change in the order of the outputs
    // fails here and not at the click below.
    QVERIFY(o->outputs[6]->objectName() == "chkZip" && !o->outputs[6]->isChecked());
    o->outputs[6]->click();
    QVERIFY(vd::OutputOptionOn(f.dialogs, "zipfiles"));
    Shot(o, "options_dialog");
    QTest::mouseClick(o->cmdCancel, Qt::LeftButton);
    QVERIFY(!o->isVisible());
    // Back closes the dialog without submitting.
    QVERIFY(runs.empty());

    vd::frmOptions_Show(f.dialogs);
    // With this box ticked, Submit opens the weight dialog in place of starting the run.
    o->chkWeight->click();
    QTest::mouseClick(o->cmdOK, Qt::LeftButton);
    auto* w = f.dialog_forms->weight();
    QVERIFY(w->isVisible() && !o->isVisible());
    QCOMPARE(w->lblDefaultval->text(), QString("ilwcp26"));
    QVERIFY(!w->lblChosenval->isVisible());
    QCOMPARE(w->lstWeight->count(), 7);
    w->lstWeight->setCurrentRow(2);
    // setCurrentRow does not emit itemClicked, so the signal is sent by hand to act as the click.
    emit w->lstWeight->itemClicked(w->lstWeight->item(2));
    QCOMPARE(w->lblChosenval->text(), QString("ilgwt26"));
    Shot(w, "weight_dialog");
    QTest::mouseClick(w->cmdBack, Qt::LeftButton);
    QVERIFY(o->isVisible() && !w->isVisible());
    QTest::mouseClick(o->cmdOK, Qt::LeftButton);
    // One run, with the default weight: ilgwt26 was clicked, but Back dropped that choice, and the
    // second Submit went straight to the run.
    QCOMPARE(runs, std::vector<std::string>{"default"});
  }

  // A close button a window manager shows anyway does what the window's own way back does:
  // Back on the options and weight dialogs (the commands given back), Previous on the variables
  // screen's default listing.
  void closeButtonsDoWhatCancelDoes() {
    Forms f;
    f.t.Years({"1996"});
    f.t.Variables({"age26"});
    auto* o = f.dialog_forms->options();
    vd::frmOptions_Show(f.dialogs);
    vd::DisableCommand(*f.t.d.p, "mnuquery");  // as View Results leaves it
    o->close();
    QVERIFY(!o->isVisible());
    QVERIFY(vd::CommandEnabled(*f.t.d.p, "mnuquery"));
    vd::frmOptions_Show(f.dialogs);
    o->chkWeight->click();
    QTest::mouseClick(o->cmdOK, Qt::LeftButton);
    auto* w = f.dialog_forms->weight();
    QVERIFY(w->isVisible());
    w->close();
    // Closing the weight dialog leads back to the options dialog and does not end both.
    QVERIFY(!w->isVisible() && o->isVisible());

    f.Walk("02000", "02100");
    QVERIFY(f.v->isVisible());
    f.v->close();
    QVERIFY(!f.v->isVisible());
    // The window and the query's own state must agree, since a later redraw works from the state.
    QVERIFY(!f.t.d.q->s.variables_visible);
    QVERIFY(vd::CommandEnabled(*f.t.d.p, "cmdopenquery"));
  }

  void dialogsInFrench() {
    Forms f("F");
    vd::frmOptions_Show(f.dialogs);
    auto* o = f.dialog_forms->options();
    QCOMPARE(o->chkWeight->text(), QString::fromUtf8("Choix de la pondération"));
    QVERIFY(!o->chkOutofscope->isEnabled());
    Shot(o, "options_dialog_french");
    o->chkWeight->click();
    QTest::mouseClick(o->cmdOK, Qt::LeftButton);
    auto* w = f.dialog_forms->weight();
    QCOMPARE(w->cmdDefault->text(), QString::fromUtf8("Utiliser la pondération par défaut"));
    Shot(w, "weight_dialog_french");
  }

  void everyRowOfTheseFormsResolves() {
    Forms f;
    const auto rows = velk::definition::forms::testing::ApplyFormRows(
        *f.t.d.p, {"FrmVariables", "frmOptions", "frmWeight"}, false);
    QVERIFY2(rows.failure.empty(), rows.failure.c_str());
    // The exact count is checked as well as the failure text, so rows that vanish from the table
    // fail the test just as an unresolved row does.
    QCOMPARE(rows.applied, 2 * 32);
  }
};

// The Q_OBJECT class is defined in a .cpp file, so its meta-object code has to be included after
// it.
QTEST_MAIN(VariablesDialogsTest)
#include "variables_dialogs_test.moc"

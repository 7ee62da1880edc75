#include "definition/forms/install.h"

#include <QPointer>
#include <memory>

#include "definition/about.h"
#include "definition/find.h"
#include "definition/forms/frm_about.h"
#include "definition/forms/frm_find.h"
#include "definition/forms/frm_variables.h"
#include "definition/forms/frm_where.h"
#include "definition/forms/run_dialogs_forms.h"
#include "definition/run_dialogs.h"
#include "definition/wizard.h"

namespace velk::definition::forms {

QueryScreensForms& Install(QueryScreens& q, QMainWindow& window) {
  auto forms = std::make_shared<QueryScreensForms>(q, &window);
  window.setCentralWidget(forms->subtheme());
  QPointer<QWidget> subtheme = forms->subtheme();
  QPointer<QWidget> subsubtheme = forms->subsubtheme();
  QPointer<QWidget> variables = forms->variables();
  q.p.commands.AddForm([subtheme, subsubtheme, variables](bool on) {
    for (QWidget* w : {subtheme.data(), subsubtheme.data(), variables.data()}) {
      if (w != nullptr) w->setEnabled(on);
    }
  });
  // The language switch's last step (and the Data Directory command) draws both screens again.
  q.p.paths.AddRedraw([weak = std::weak_ptr<QueryScreensForms>(forms)] {
    if (auto f = weak.lock()) f->Redraw(Part::kAll);
  });
  // The run's two dialogs, created once with the query screens.
  auto dialogs = std::make_shared<RunDialogs>(q);
  InstallDialogs(*dialogs);
  auto dialog_forms = std::make_shared<RunDialogsForms>(*dialogs, &window);
  q.p.paths.AddRedraw([weak = std::weak_ptr<RunDialogsForms>(dialog_forms)] {
    if (auto f = weak.lock()) f->Redraw();
  });
  // The Query Wizard and the Restrict and Order commands that open it.
  auto wizard = std::make_shared<Wizard>(q);
  InstallWizard(*wizard);
  auto wizard_form = std::make_shared<FrmWhere>(*wizard, &window);
  q.p.paths.AddRedraw([weak = std::weak_ptr<FrmWhere>(wizard_form)] {
    if (auto f = weak.lock()) f->Redraw();
  });
  // The Find box and the Search Data Definitions command that opens it.
  auto find_form = std::make_shared<FrmFind>(q, &window);
  q.p.commands.SetClick("cmdfind", [&q] { cmdfind_Click(q); });
  // The About box, shown by the Help menu's About entry.
  auto about = std::make_shared<About>(q.p);
  InstallAbout(*about);
  // The main window owns the box's window; the release deletes it first if it is still there.
  QPointer<FrmAbout> about_form = new FrmAbout(*about, &window);
  q.p.commands.SetClick("mnuabout", [weak = std::weak_ptr<About>(about)] {
    if (auto a = weak.lock()) frmAbout_Show(*a);
  });
  QueryScreensForms& shown = *forms;
  q.p.services.destroy_forms.push_back([forms, dialogs, dialog_forms, wizard, wizard_form,
                                        find_form, about, about_form, &q]() mutable {
    q.hide_options = nullptr;
    q.p.services.show_options = nullptr;
    q.p.commands.SetClick("cmdrestrict", nullptr);
    q.p.commands.SetClick("cmdorderby", nullptr);
    q.p.commands.SetClick("cmdfind", nullptr);
    find_form.reset();
    q.p.commands.SetClick("mnuabout", nullptr);
    delete about_form.data();
    q.p.paths.RemoveForm("frmAbout");
    about.reset();
    wizard_form.reset();
    wizard.reset();
    dialog_forms.reset();
    forms.reset();
  });
  return shown;
}

}  // namespace velk::definition::forms

#include "definition/forms/install.h"

#include <QPointer>
#include <memory>

namespace velk::definition::forms {

QueryScreensForms& Install(QueryScreens& q, QMainWindow& window) {
  auto forms = std::make_shared<QueryScreensForms>(q, &window);
  window.setCentralWidget(forms->subtheme());
  QPointer<QWidget> subtheme = forms->subtheme();
  QPointer<QWidget> subsubtheme = forms->subsubtheme();
  q.p.commands.AddForm([subtheme, subsubtheme](bool on) {
    for (QWidget* w : {subtheme.data(), subsubtheme.data()}) {
      if (w != nullptr) w->setEnabled(on);
    }
  });
  // The language switch's last step (and the Data Directory command) draws both screens again.
  q.p.paths.AddRedraw([weak = std::weak_ptr<QueryScreensForms>(forms)] {
    if (auto f = weak.lock()) f->Redraw(Part::kAll);
  });
  QueryScreensForms& shown = *forms;
  q.p.services.destroy_forms.push_back([forms]() mutable { forms.reset(); });
  return shown;
}

}  // namespace velk::definition::forms

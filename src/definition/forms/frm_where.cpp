// The frame of frmwhere: the window and its two pages as tabs; each page is built, connected and
// drawn in its own file (frm_where_order.cpp, frm_where_restrict.cpp).
#include "definition/forms/frm_where.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "definition/forms/frm_where_pages.h"
#include "frame/error_trap.h"

namespace velk::definition::forms {

using where::Caption;

FrmWhere::FrmWhere(Wizard& w, QWidget* parent) : QDialog(parent), w_(w) {
  setObjectName("frmwhere");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  Pageframe1 = new QTabWidget(this);
  Pageframe1->setObjectName("Pageframe1");
  layout->addWidget(Pageframe1);

  Pageframe1->addTab(BuildOrderPage(), {});
  Pageframe1->addTab(BuildRestrictPage(), {});
  resize(620, 440);

  const auto run = [this](const char* routine, std::function<void()> fn) {
    return Guarded(routine, std::move(fn));
  };
  connect(Pageframe1, &QTabWidget::currentChanged, this, [this, run](int index) {
    run("Pageframe1.Activate",
        [this, index] { index == 0 ? PgeOrdby_Activate(w_) : Pgerestrict_Activate(w_); })();
  });
  ConnectRestrictPage();
  ConnectOrderPage();
  w_.view = this;
  Redraw();
}

std::function<void()> FrmWhere::Guarded(const char* routine, std::function<void()> fn) {
  return [this, routine, fn] {
    if (!drawing_) frame::RunReported(w_.p, routine, fn);
  };
}

FrmWhere::~FrmWhere() {
  if (w_.view == this) w_.view = nullptr;
}

bool FrmWhere::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) {
    const bool in = event->type() == QEvent::FocusIn;
    // The value box is judged only while it is the one in use: a pick of a coded field hides it.
    if (watched == Txtvalue && !in && w_.r.value_box) {
      frame::RunReported(w_.p, "Txtvalue.LostFocus", [this] { Txtvalue_LostFocus(w_); });
    } else if (watched == CboFields &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      // The box's own open list takes the focus for a while: the box has not lost it.
      in ? CboFields_GotFocus(w_) : CboFields_LostFocus(w_);
    }
  } else if (event->type() == QEvent::MouseButtonPress && watched == order_page_) {
    frame::RunReported(w_.p, "PgeOrdby.Click", [this] { PgeOrdby_Click(w_); });
  }
  return QDialog::eventFilter(watched, event);
}

void FrmWhere::Redraw() {
  drawing_ = true;
  setWindowTitle(Caption(w_, "FrmWhere"));
  Pageframe1->setTabText(0, Caption(w_, "FrmWhere.PageFrame1.PgeOrdby"));
  Pageframe1->setTabText(1, Caption(w_, "FrmWhere.PageFrame1.PgeRestrict"));
  Pageframe1->setCurrentIndex(w_.page == kPageOrder ? 0 : 1);

  RedrawRestrictPage();
  RedrawOrderPage();

  if (w_.visible && !isVisible()) {
    show();
    if (w_.page == kPageRestrict) CboFields->setFocus();
  } else if (!w_.visible && isVisible()) {
    hide();
  }
  drawing_ = false;
}

}  // namespace velk::definition::forms

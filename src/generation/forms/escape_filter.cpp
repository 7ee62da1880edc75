#include "generation/forms/escape_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace velk::generation::forms {

EscapeFilter::EscapeFilter(frame::Program& p, QObject* parent) : QObject(parent), p_(p) {}

bool EscapeFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!p_.escape.armed) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        p_.g.glkill = true;
        return true;
      }
      return QApplication::activeModalWidget() == nullptr;
    // A click or a key would tick a year or a variable, or press a button, under the run that
    // reads them: while the commands work only Escape gets through, except to a box or window
    // the run itself put up and waits on (an error's).
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return QApplication::activeModalWidget() == nullptr;
    default:
      return QObject::eventFilter(watched, event);
  }
}

void Install(frame::Program& p) {
  QCoreApplication* app = QCoreApplication::instance();
  auto* filter = new EscapeFilter(p, app);
  app->installEventFilter(filter);
  // The filter reads the program: it goes with the program's forms, not later with the
  // application.
  p.services.destroy_forms.push_back([filter = QPointer<EscapeFilter>(filter)] { delete filter; });
  // Every event is handled, so the window is drawn and Escape is seen; the filter keeps every
  // other key and click from the screens while a run works.
  p.escape.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
}

}  // namespace velk::generation::forms

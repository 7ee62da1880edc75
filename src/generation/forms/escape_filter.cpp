#include "generation/forms/escape_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace velk::generation::forms {

EscapeFilter::EscapeFilter(frame::Program& p, QObject* parent) : QObject(parent), p_(p) {}

bool EscapeFilter::eventFilter(QObject* watched, QEvent* event) {
  if (p_.escape.armed && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    p_.g.glkill = true;
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void Install(frame::Program& p) {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new EscapeFilter(p, app));
  // Every event is handled, the key's included; the commands a click could start are disabled
  // while a run works.
  p.escape.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
}

}  // namespace velk::generation::forms

#include "frame/forms/placement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <map>

namespace velk::frame::forms {

namespace {

QWidget* ShownOwner(QWidget* window) {
  QWidget* owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
  return owner != nullptr && owner->isVisible() ? owner : nullptr;
}

QScreen* ScreenOf(QWidget* owner) {
  return owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
}

// `at` moved so that a window of `size` lies wholly in `area`.
QPoint OnScreen(QPoint at, const QSize& size, const QRect& area) {
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
  return at;
}

// Gives a modal window the focus as it is shown, and the window that had it before gets it back
// as the modal one goes, as a window manager would.
class ModalFocus : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) {
      return QObject::eventFilter(watched, event);
    }
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || !w->isModal()) return QObject::eventFilter(watched, event);
    if (type == QEvent::Show) {
      QWidget* before = QApplication::activeWindow();
      if (before != w) previous_[w] = before;
      QPointer<QWidget> guard(w);
      QTimer::singleShot(0, w, [guard] {
        if (guard && guard->isVisible() && !guard->isActiveWindow()) {
          guard->raise();
          guard->activateWindow();
        }
      });
    } else {
      auto it = previous_.find(w);
      if (it != previous_.end()) {
        QPointer<QWidget> back = it->second;
        previous_.erase(it);
        if (back && back->isVisible() && QApplication::activeModalWidget() == nullptr) {
          back->activateWindow();
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::map<QWidget*, QPointer<QWidget>> previous_;
};

}  // namespace

void GiveModalWindowsTheFocus() {
  static QPointer<QObject> installed;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || installed) return;
  installed = new ModalFocus(app);
  app->installEventFilter(installed);
}

void CentreOnOwner(QWidget* window) {
  QWidget* owner = ShownOwner(window);
  QScreen* screen = ScreenOf(owner);
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect over = owner != nullptr ? owner->frameGeometry() : area;
  const QSize size = window->frameGeometry().size();
  window->move(OnScreen(over.center() - QPoint(size.width() / 2, size.height() / 2), size, area));
}

void PlaceBelowBars(QWidget* window) {
  QWidget* owner = ShownOwner(window);
  if (owner == nullptr) {
    CentreOnOwner(window);
    return;
  }
  QScreen* screen = ScreenOf(owner);
  if (screen == nullptr) return;
  int below = 0;
  if (auto* main = qobject_cast<QMainWindow*>(owner); main != nullptr && main->centralWidget()) {
    below = main->centralWidget()->mapTo(main, QPoint(0, 0)).y();
  }
  const QPoint client = owner->mapToGlobal(QPoint(0, 0));
  const QPoint at(client.x() + owner->width() / 3, client.y() + below);
  window->move(OnScreen(at, window->frameGeometry().size(), screen->availableGeometry()));
}

}  // namespace velk::frame::forms

#include "frame/forms/main_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>

#include "frame/enabling.h"
#include "frame/forms/controls.h"

namespace velk::frame::forms {

MainMenu::MainMenu(Program& program, QMainWindow* window)
    : QObject(window), p_(program), window_(window) {
  QMenuBar* bar_widget = window_->menuBar();
  bar_widget->clear();
  for (const MenuItem& m : kMenuItems) {
    QAction* action = nullptr;
    if (m.ref.is_pad()) {
      if (!m.popup.empty()) {
        auto* menu = new QMenu(bar_widget);
        menu->setObjectName(QString::fromUtf8(m.popup.data(), static_cast<int>(m.popup.size())));
        action = bar_widget->addMenu(menu);
        popups_[std::string(m.popup)] = menu;
      } else {
        action = bar_widget->addAction(QString());
      }
      pads_[std::string(m.ref.pad)] = action;
    } else {
      QMenu* menu = popups_.at(std::string(m.ref.popup));
      action = menu->addAction(QString());
      auto& list = bars_[std::string(m.ref.popup)];
      list.resize(static_cast<size_t>(m.ref.bar));
      list[static_cast<size_t>(m.ref.bar - 1)] = action;
    }
    action->setObjectName(
        m.ref.is_pad()
            ? QString::fromUtf8(m.ref.pad.data(), static_cast<int>(m.ref.pad.size()))
            : QString("%1.%2")
                  .arg(QString::fromUtf8(m.ref.popup.data(), static_cast<int>(m.ref.popup.size())))
                  .arg(m.ref.bar));
    const MenuRef ref = m.ref;
    SetPrompt(action, ref, m.prompt);
    if (m.popup.empty()) {
      connect(action, &QAction::triggered, this, [this, ref] { ChooseMenuEntry(p_, ref); });
    }
    // The registrations may outlive the menu (the program ends after its window).
    QPointer<QAction> guard(action);
    p_.commands.AddMenuEntry(ref, [guard](bool on) {
      if (guard) guard->setEnabled(on);
    });
    QPointer<MainMenu> self(this);
    auto set = [self, guard, ref](std::string_view t) {
      if (self && guard) self->SetPrompt(guard, ref, t);
    };
    if (ref.is_pad()) {
      p_.paths.AddPad(ref.pad, set);
    } else {
      p_.paths.AddBar(ref.popup, ref.bar, set);
    }
  }

  // Each key once, application-wide (the screens are windows of their own); Qt leaves it alone
  // while a modal dialog is up.
  for (const ShortcutOwner& o : ShortcutOwners()) {
    const QString key = QString::fromUtf8(o.shortcut.data(), static_cast<int>(o.shortcut.size()));
    auto* s = new QShortcut(QKeySequence(key), window_);
    s->setContext(Qt::ApplicationShortcut);
    const std::string k(o.shortcut);
    connect(s, &QShortcut::activated, this, [this, k] {
      if (const MenuItem* m = PressShortcut(p_, k)) {
        if (QMenu* menu = popup(m->popup)) window_->menuBar()->setActiveAction(menu->menuAction());
      }
    });
    shortcuts_[k] = s;
  }
  QPointer<QMainWindow> window_guard(window_);
  p_.commands.SetMenuRedraw([window_guard] {
    if (window_guard) window_guard->menuBar()->update();
  });
  MenuBuilt(p_);
  SyncAltShortcuts();
}

MainMenu::~MainMenu() = default;

void MainMenu::SetPrompt(QAction* action, const MenuRef& ref, std::string_view prompt) {
  QString text = ToQtCaption(prompt);
  const MenuItem* m = FindMenuItem(ref);
  if (!ref.is_pad() && m != nullptr && !m->label.empty()) {
    text += '\t' + QString::fromUtf8(m->label.data(), static_cast<int>(m->label.size()));
  }
  action->setText(text);
  if (ref.is_pad()) SyncAltShortcuts();
}

void MainMenu::SyncAltShortcuts() {
  for (auto& [key, s] : shortcuts_) {
    if (key.rfind("Alt+", 0) != 0) continue;
    const QKeySequence seq(QString::fromStdString(key));
    bool given = false;
    for (const auto& [name, action] : pads_) {
      if (QKeySequence::mnemonic(action->text()) == seq) given = true;
    }
    s->setEnabled(!given);
  }
}

QAction* MainMenu::pad(std::string_view name) const {
  auto it = pads_.find(name);
  return it == pads_.end() ? nullptr : it->second;
}

QAction* MainMenu::bar(std::string_view popup_name, int number) const {
  auto it = bars_.find(popup_name);
  if (it == bars_.end() || number < 1 || number > static_cast<int>(it->second.size())) {
    return nullptr;
  }
  return it->second[static_cast<size_t>(number - 1)];
}

QMenu* MainMenu::popup(std::string_view name) const {
  auto it = popups_.find(name);
  return it == popups_.end() ? nullptr : it->second;
}

QShortcut* MainMenu::shortcut(std::string_view key) const {
  auto it = shortcuts_.find(key);
  return it == shortcuts_.end() ? nullptr : it->second;
}

}  // namespace velk::frame::forms

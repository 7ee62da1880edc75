#pragma once
// The Escape key during a run. Generated commands run on the GUI thread; while a generator call has
// Escape armed (Program::escape), an application-wide event filter turns the key into glkill, and
// the engine's interrupt callback lets Qt handle the events waiting for it, so the key is seen
// while a long command runs. Every other key, click and wheel turn is swallowed meanwhile: the
// screens the run reads stay as the run found them.

#include <QObject>

#include "frame/program.h"

namespace velk::generation::forms {

class EscapeFilter : public QObject {
  Q_OBJECT
 public:
  explicit EscapeFilter(frame::Program& p, QObject* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  frame::Program& p_;
};

// Installs the filter on the application (owned by it) and the event pump of the interrupt
// callback. REQUIRES a QApplication.
void Install(frame::Program& p);

}  // namespace velk::generation::forms

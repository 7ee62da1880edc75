#pragma once
// frmfaterror: the modal fatal error window. Its Quit button accepts it (the caller then turns the
// error trap off); its close box rejects it (the trap stays as it is).

#include <QDialog>

#include "frame/screen.h"

namespace velk::frame::forms {

class FrmFatError : public QDialog {
  Q_OBJECT
 public:
  FrmFatError(QWidget* parent, const FatalError& error);
};

}  // namespace velk::frame::forms

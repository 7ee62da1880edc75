#include "frame/forms/frm_fat_error.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/forms/qt_text.h"

namespace velk::frame::forms {

FrmFatError::FrmFatError(QWidget* parent, const FatalError& e)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("frmfaterror");
  setWindowTitle("Fatal Error");
  setModal(true);
  auto value = [this](const std::string& text, const char* name) {
    auto* l = new QLabel(ToQt(text), this);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  auto* message = new QPlainTextEdit(ToQt(e.message), this);
  message->setObjectName("txtmessage");
  message->setReadOnly(true);
  message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  message->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* form = new QFormLayout;
  form->addRow("Error Number: ", value(e.number, "lblnumber"));
  form->addRow("Error Message:", message);
  form->addRow("Line of Code With Error: ", value(e.line_text, "lbllinetext"));
  form->addRow("Program with Error:", value(e.program, "lblprogram"));
  form->addRow("Line Number with Error:", value(e.line_number, "lbllineno"));
  auto* quit = new QPushButton("Quit", this);
  quit->setObjectName("cmdquit");
  connect(quit, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(quit, 0, Qt::AlignRight);
}

}  // namespace velk::frame::forms

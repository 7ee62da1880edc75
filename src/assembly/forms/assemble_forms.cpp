#include "assembly/forms/assemble_forms.h"

#include "definition/forms/install.h"
#include "frame/forms/install.h"
#include "generation/forms/escape_filter.h"
#include "output/forms/install.h"

namespace velk::assembly::forms {
namespace {

class FormsFront : public Front {
 public:
  FormsFront(frame::forms::MainWindow& window, AssembledForms& out) : window_(window), out_(out) {}

  void Frame(frame::Program& p) override { frame::forms::Install(p, window_); }
  void Definition(definition::QueryScreens& q) override {
    out_.query_forms = &definition::forms::Install(q, window_);
  }
  void Generation(frame::Program& p) override { generation::forms::Install(p); }
  void Output(frame::Program& p) override { output::forms::Install(p, window_); }

 private:
  frame::forms::MainWindow& window_;
  AssembledForms& out_;
};

}  // namespace

AssembledForms AssembleForms(definition::QueryScreens& q, frame::forms::MainWindow& window,
                             const AfterStep& after_step) {
  AssembledForms out;
  FormsFront front(window, out);
  out.result = AssembleLogic(q, front, after_step);
  return out;
}

}  // namespace velk::assembly::forms

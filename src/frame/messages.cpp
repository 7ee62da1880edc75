#include "frame/messages.h"

#include "engine/error.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/text.h"

namespace velk::frame {

std::string MessageTitleWords(char kind, std::string_view language) {
  const bool fr = IsFrench(language);
  switch (kind) {
    case 'E':
      return fr ? "Message d'Erreur" : "Error Message";
    case 'Q':
      return fr ? "Question du systeme" : "System Question";
    case 'W':
      return fr ? "Message d'avertissement" : "Warning Message";
    default:
      return fr ? "Message du systeme" : "System Message";
  }
}

std::string UnreadableMessagesText(std::string_view why) {
  return "The message table tblmess1 cannot be read: " + std::string(why);
}

std::string MessageText(Program& p, std::string_view code, std::string_view language) {
  engine::WorkArea* t = p.session.Find("tblmess1");
  if (t == nullptr) {
    p.message_table_fault = "it is not open.";
    return UnreadableMessagesText(p.message_table_fault);
  }
  try {
    int code_field = t->RequireField("cmesscode");
    int text_field = t->RequireField(IsFrench(language) ? "cmesstextf" : "cmesstexte");
    // A plain scan: the code never becomes part of an expression.
    for (t->GoTop(); !t->Eof(); t->Skip()) {
      engine::Value c = t->Get(code_field);
      if (c.is_text() && RTrim(c.text()) == RTrim(code)) {
        return TextOf(t->Get(text_field));
      }
    }
    return {};
  } catch (const engine::Error& e) {
    p.message_table_fault = ErrorText(e);
    return UnreadableMessagesText(p.message_table_fault);
  }
}

void dispmess(Program& p, std::string_view code, std::string_view custom, bool wait) {
  p.g.gndispcode.reset();
  std::string extra = IsBlank(custom) ? std::string(" ") : std::string(custom);
  KeepCurrentArea keep(p.session);

  char kind = code.empty() ? 'I' : code[0];
  std::string digits(code.size() > 1 ? code.substr(1, 5) : std::string_view());
  std::string title = MessageTitleWords(kind, p.chosenlang) + " " + digits;
  std::string text = MessageText(p, code, p.chosenlang) + " " + extra;

  if (kind == 'I' && wait) {
    p.screen.ShowStatus(title, text);
    return;
  }
  MessageBox box{.code = std::string(code), .title = title, .text = text};
  switch (kind) {
    case 'E':
      box.icon = Icon::kStop;
      box.buttons = Buttons::kOk;
      break;
    case 'Q':
      box.icon = Icon::kQuestion;
      box.buttons = Buttons::kYesNo;
      break;
    case 'W':
      box.icon = Icon::kExclamation;
      box.buttons = Buttons::kOkCancel;
      break;
    default:
      box.icon = Icon::kInformation;
      box.buttons = Buttons::kOk;
      break;
  }
  p.g.gndispcode = p.screen.ShowMessage(box);
}

}  // namespace velk::frame

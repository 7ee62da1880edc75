#include "frame/quit.h"

#include "engine/session/session.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/window_set.h"

namespace velk::frame {

bool cmdquitsys_Click(Program& p) {
  if (p.g.glifshutdown) return true;
  TrapOff(p);
  {
    KeepCurrentArea keep(p.session);
    engine::WorkArea& cf = p.session.Area("tblsyscf");
    cf.GoTop();
    if (!cf.Eof()) cf.Replace("cchosenlang", engine::Value::Text(p.chosenlang));
  }
  if (p.services.find_visible && p.services.find_visible() && p.services.hidefrmfind) {
    p.services.hidefrmfind();
  }
  if (p.unsaved_changes) {
    dispmess(p, "Q00005");
    if (p.g.gndispcode == kAnswerYes) {
      bool can_save = false;
      if (p.services.lvarandyearchosen) {
        can_save = p.services.lvarandyearchosen();
      } else {
        dispmess(p, "I00002");  // no query screens yet: no variable can have been chosen
      }
      if (can_save) {
        p.save_button_enabled = false;
        p.unsaved_changes = false;
        if (p.services.prcsavequery) p.services.prcsavequery(p.g.glNewquery ? "save" : "saveAs");
        // A cancelled dialog leaves the query unsaved by the user's choice and the quit goes
        // through; a save that failed to write marks the changes again, and they stay with
        // the program.
        if (!p.unsaved_changes) p.save_button_enabled = false;
      }
    } else if (p.g.gndispcode == kAnswerNo) {
      p.save_button_enabled = false;
      p.unsaved_changes = false;
    }
  }
  if (p.unsaved_changes) return false;

  p.shutdown_hook = false;
  ReleaseWindowSet(p);
  p.g = Globals{};
  p.g.glifshutdown = true;
  if (p.services.end_event_loop) p.services.end_event_loop();
  return true;
}

bool MainWindowClosing(Program& p) {
  if (!p.shutdown_hook) return true;
  return cmdquitsys_Click(p);
}

}  // namespace velk::frame

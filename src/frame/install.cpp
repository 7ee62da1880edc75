/*
 * Binds command names and service hooks to the frame's routines; the lambdas hold p by reference,
 * so it must stay in place while they can run.
 */
#include "frame/install.h"

#include "frame/data_dir.h"
#include "frame/enabling.h"
#include "frame/language.h"
#include "frame/program.h"
#include "frame/quit.h"

namespace velk::frame {

void Install(Program& p) {
  p.commands.SetClick("cmdquitsys", [&p] { cmdquitsys_Click(p); });
  p.commands.SetClick("cmdchooselang", [&p] { CmdChooseLang_Click(p); });
  p.commands.SetClick("cmddatadir", [&p] { cmddatadir_Click(p); });
  p.services.initmenuflags = [&p] { initmenuflags(p); };
  p.services.setlang2 = [&p] { setlang2(p); };
}

}  // namespace velk::frame

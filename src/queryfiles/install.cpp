#include "queryfiles/install.h"

#include "queryfiles/deletequery.h"
#include "queryfiles/registry.h"
#include "queryfiles/unzipquery.h"
#include "queryfiles/zipquery.h"

namespace velk::queryfiles {

void Install(frame::Program& p) {
  p.services.queryregister = [&p] { queryregister(p); };
  p.services.zipquery = [&p](std::string_view cWherefrom) { zipquery(p, cWherefrom); };
  p.commands.SetClick("mnuremove", [&p] { removetable(p); });
  p.commands.SetClick("mnuzip", [&p] { zipquery(p, "mainmenu"); });
  p.commands.SetClick("mnudelete", [&p] { deletequery(p); });
  p.commands.SetClick("mnuunzip", [&p] { unzipquery(p); });
}

}  // namespace velk::queryfiles

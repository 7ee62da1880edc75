#include "queryfiles/install.h"

#include "queryfiles/registry.h"

namespace velk::queryfiles {

void Install(frame::Program& p) {
  p.services.queryregister = [&p] { queryregister(p); };
  p.commands.SetClick("mnuremove", [&p] { removetable(p); });
}

}  // namespace velk::queryfiles

#include "queryfiles/install.h"

#include "queryfiles/open_query.h"
#include "queryfiles/registry.h"
#include "queryfiles/save_commands.h"

namespace velk::queryfiles {

void Install(definition::QueryScreens& q) {
  frame::Program& p = q.p;
  p.services.queryregister = [&p] { queryregister(p); };
  p.services.prcsavequery = [&p](std::string_view how) { prcsavequery(p, how); };
  p.commands.SetClick("mnuremove", [&p] { removetable(p); });
  p.commands.SetClick("cmdsavequery", [&p] { cmdsavequery_Click(p); });
  p.commands.SetClick("cmdsaveasquery", [&p] { cmdsaveasquery_Click(p); });
  p.commands.SetClick("cmdnewquery", [&q] {
    cmdnewquery_Click(q.p, [&q] {
      q.s.subtheme_grid_visible = false;
      definition::Redraw(q, definition::Part::kSubthemes);
    });
  });
  p.commands.SetClick("cmdopenquery", [&q] { cmdopenquery_Click(q); });
  p.commands.SetClick("cmdviewresults", [&p] {
    cmdviewresults_Click(p, {.show_options = [&p] {
                           if (p.services.show_options) p.services.show_options();
                         }});
  });
}

}  // namespace velk::queryfiles

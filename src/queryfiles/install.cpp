#include "queryfiles/install.h"

#include "definition/selection_rules.h"
#include "queryfiles/deletequery.h"
#include "queryfiles/open_query.h"
#include "queryfiles/registry.h"
#include "queryfiles/save_commands.h"
#include "queryfiles/unzipquery.h"
#include "queryfiles/zipquery.h"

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
    cmdviewresults_Click(p, {.column_count =
                                 [&p] {
                                   int columns = 0, variables = 0, years = 0;
                                   definition::variablecounter(p, columns, variables, years);
                                   return columns;
                                 },
                             .show_options =
                                 [&p] {
                                   if (p.services.show_options) p.services.show_options();
                                 }});
  });
  p.commands.SetClick("mnuzip", [&p] { zipquery(p, "mainmenu"); });
  p.commands.SetClick("mnudelete", [&p] { deletequery(p); });
  p.commands.SetClick("mnuunzip", [&p] { unzipquery(p); });
}

}  // namespace velk::queryfiles

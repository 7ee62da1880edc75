#include "definition/install.h"

#include "definition/find.h"
#include "definition/import_variables.h"
#include "definition/newquery.h"
#include "definition/selection_rules.h"
#include "definition/themes.h"
#include "definition/unit_type.h"
#include "definition/years.h"
#include "frame/messages.h"

namespace velk::definition {

void Install(QueryScreens& q) {
  opgTypeAnal_Init(q);
  // The translation table sets these screens' texts through the program's registry of paths.
  for (const auto& [path, value] : q.s.properties) {
    if (!IsScreenPath(path)) continue;
    q.p.paths.Add(path, [&q, key = path](std::string_view text) {
      q.s.properties[key] = std::string(text);
      Redraw(q, Part::kTexts);
    });
  }
  q.p.services.newquery = [&q](std::string_view origin) { newquery(q, origin); };
  q.p.services.disableyear = [&q] { disableyear(q); };
  q.p.services.lvarandyearchosen = [&q] { return lvarandyearchosen(q.p); };
  q.p.commands.SetClick("mnuimport", [&q] { importvariables(q.p); });
  q.p.commands.SetClick("cmdpreview", [&q] { cmdpreview_Click(q); });
  // Find (cmdfind_Click) is registered by the forms' Install, with the Find box's window.
  q.p.services.find_visible = [&q] { return q.s.find.visible; };
  q.p.services.hidefrmfind = [&q] { hidefrmfind(q); };
  // A run's end returns to the screen the user came from.
  q.p.services.show_wherefrom = [&q] { ShowWherefrom(q); };
  // No help screens: the user is referred to the user's guide.
  q.p.commands.SetClick("cmdhelp", [&q] { frame::dispmess(q.p, "I00058"); });
}

}  // namespace velk::definition

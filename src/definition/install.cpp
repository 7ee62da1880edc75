#include "definition/install.h"

#include "definition/newquery.h"
#include "definition/selection_rules.h"
#include "definition/unit_type.h"
#include "definition/years.h"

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
}

}  // namespace velk::definition

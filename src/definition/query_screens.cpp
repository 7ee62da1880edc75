#include "definition/query_screens.h"

#include "engine/value/cp1252.h"

namespace velk::definition {
namespace {

// The design values of the two screens, in English.
const std::map<std::string, std::string>& DesignValues() {
  static const std::map<std::string, std::string> values = {
      {"frmsubtheme.caption", "VELK Data Retrieval System: "},
      {"frmsubtheme.lblunitanaly.caption", "Unit of Analysis:"},
      {"frmsubtheme.cbounitanal.rowsource", "tblanaly.cunitanale"},
      {"frmsubtheme.lbltypeanal.caption", "Type of Analysis:"},
      {"frmsubtheme.opgtypeanal.option1.caption", "Cross Sectional"},
      {"frmsubtheme.opgtypeanal.option2.caption", "Longitudinal (Year)"},
      {"frmsubtheme.opgtypeanal.option3.caption", "Longitudinal (Panel)"},
      {"frmsubtheme.lbltheme.caption", "Theme:"},
      {"frmsubtheme.grdtheme.column2.controlsource", "tbltheme.ctname_e"},
      {"frmsubtheme.lblsubtheme.caption", "Sub Theme: "},
      {"frmsubtheme.grdsubtheme.column2.controlsource", "tblsthem.cstname_e"},
      {"frmsubtheme.lblyear.caption", "Reference years"},
      {"frmsubtheme.lblpanel.caption", "Panel:"},
      {"frmsubtheme.grdyear.tooltiptext", "Year of Survey"},
      {"frmsubtheme.cmdsubmit.caption", "Submit"},
      {"frmsubsubtheme.caption", "Sub Sub Theme: "},
      {"frmsubsubtheme.cmdprevious.caption", "<< Previous "},
      {"frmsubsubtheme.grdsubsubtheme.column2.controlsource", "tblssthm.csstname_e"},
      {"frmvariables.grdvariables.column3.controlsource", "tblvarbi.v_longe"},
      {"frmvariables.edtdesc.controlsource", "tblvarbi.v_desce"},
      {"frmvariables.txttype.controlsource", "tblvarbi.v_typee"},
      {"frmvariables.txtformat.controlsource", "tblvarbi.v_formate"},
      {"frmvariables.grdcodes.column1.controlsource", "tblcdebi.c_codevale"},
      {"frmvariables.cmdprevious.caption", "<< Previous "},
      {"frmvariables.cmdok.caption", "OK"},
      {"frmvariables.cmdcancel.caption", "Cancel"},
  };
  return values;
}

}  // namespace

bool IsScreenPath(std::string_view key) {
  return key.starts_with("frmsubtheme.") || key.starts_with("frmsubsubtheme.") ||
         key.starts_with("frmvariables.");
}

QueryScreens::QueryScreens(frame::Program& program) : p(program) {
  s.properties = DesignValues();
  s.properties["frmvariables.caption"] = "Variables: ";
}

void Redraw(QueryScreens& q, Part part) {
  if (q.view != nullptr) q.view->Redraw(part);
}

bool SetProperty(QueryScreens& q, std::string_view path, std::string_view value) {
  const std::string key = engine::Cp1252Lower(path);
  if (!IsScreenPath(key)) return false;
  auto it = q.s.properties.find(key);
  if (it == q.s.properties.end()) return false;
  it->second = std::string(value);
  Redraw(q, Part::kTexts);
  return true;
}

std::string Property(const QueryScreens& q, std::string_view path) {
  auto it = q.s.properties.find(engine::Cp1252Lower(path));
  return it == q.s.properties.end() ? std::string() : it->second;
}

}  // namespace velk::definition

#pragma once
// The query screens as the program's logic sees them: the query definition screen FrmSubtheme and
// the sub sub theme screen FrmSubsubtheme. QueryScreens is their context: the program, the state
// the forms draw (ScreenState), the view that draws it, and the hooks through which these screens
// reach screens and commands of other subsystems. The forms are created once and only hidden and
// shown, so this state lives as long as the window set.
//
// Logic never opens a widget: it changes the tables and this state, then asks the view to draw a
// part again. Without a view (logic tests) nothing is drawn and the state is all there is.
//
// Grids are views over the session's tables: a grid's rows are its table's visible records and its
// current row is the table's record pointer, so the tables' filters and pointers are part of what
// a screen shows.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "frame/program.h"

namespace velk::definition {

enum class YearGrid { kYears, kPanels };

// Values of opgTypeAnal.
inline constexpr int kCrossSectional = 1, kLongitudinalYear = 2, kLongitudinalPanel = 3;
// The value of opgTypeAnal that shows a type of analysis.
constexpr int TypeValueOf(frame::AnalysisType type) {
  switch (type) {
    case frame::AnalysisType::kCrossSectional:
      return kCrossSectional;
    case frame::AnalysisType::kByYears:
      return kLongitudinalYear;
    case frame::AnalysisType::kByPanel:
      return kLongitudinalPanel;
  }
  return kCrossSectional;
}

// The Find box frmFind (find.h): its controls' values, kept from one opening to the next, and the
// match it shows.
inline constexpr int kScopeShortName = 1, kScopeLongName = 2, kScopeAll = 3;
struct FindState {
  bool visible = false;
  std::string text;  // cboString
  int scope = kScopeShortName;
  bool match_case = false;
  bool find_enabled = false;  // cmdFind
  // The next Find Next goes on after the last match (`last`, a tblvarbi record number).
  bool lcontinue = false;
  uint32_t last = 0;
  // The last match's fields as shown, the match in capitals, by field name in lower case
  // (v_name, v_longe, ...); the stored record is left as it is.
  std::map<std::string, std::string> shown;
  // The variables screen's detail boxes shown white: the field matched.
  bool type_white = false, format_white = false, length_white = false;
};

struct ScreenState {
  // Texts and bindings that the translation table may set, by logical path in lower case
  // ("frmsubtheme.lblyear.caption", "frmsubtheme.grdtheme.column2.controlsource"): captions
  // (window titles included), tooltips, the fields grid columns and the unit list show.
  std::map<std::string, std::string> properties;
  // CboUnitanal's list item, from 1, among the units tblanaly's filter shows.
  int unit_item = 1;
  // opgTypeAnal's value.
  int type_value = kCrossSectional;
  bool subtheme_grid_visible = false;
  // What Grdyear lists; lblyear is shown in years mode, lblPanel in panel mode.
  YearGrid year_grid = YearGrid::kYears;
  bool subsubtheme_visible = false;
  // The variables screen FrmVariables is shown; its buttons: Previous for the default listing, OK
  // and Cancel for the selected listing (none in the search listing).
  bool variables_visible = false;
  bool variables_previous = true;
  bool variables_ok_cancel = false;
  // Whether the unit list was opened since the last pick (it then took the unit in force).
  bool unit_list_opened = false;
  FindState find;
};

// The parts of the screens that can be drawn again.
enum class Part {
  kUnits,         // CboUnitanal's list and item
  kType,          // opgTypeAnal's value
  kThemes,        // GrdTheme
  kSubthemes,     // GrdSubtheme and whether it is visible
  kSubsubthemes,  // GrdSubsubtheme
  kYears,         // Grdyear (and which table it lists), lblyear, lblPanel
  kTexts,         // every caption, tooltip and binding of `properties`
  kScreens,       // which screens are shown
  kCommands,      // cmdSubmit's enabled state
  kVariables,     // FrmVariables: its list, the current variable's details and its buttons
  kFind,          // frmFind: shown or hidden, its controls
  kAll,
};

class View {
 public:
  virtual ~View() = default;
  virtual void Redraw(Part part) = 0;
  // The year grid lets go of tblyear while the valid years change, and binds it again after.
  virtual void DetachYears() {}
  virtual void AttachYears() {}
};

struct QueryScreens {
  explicit QueryScreens(frame::Program& program);
  QueryScreens(const QueryScreens&) = delete;
  QueryScreens& operator=(const QueryScreens&) = delete;

  frame::Program& p;
  ScreenState s;
  View* view = nullptr;
  // The output options dialog hidden; empty: nothing to hide.
  std::function<void()> hide_options;
};

// Whether a logical path in lower case names a text of these screens (the query screen, the sub sub
// theme screen, the variables screen).
bool IsScreenPath(std::string_view key);

// Asks the view, if any, to draw a part again.
void Redraw(QueryScreens& q, Part part);

// A property of these screens by logical path (compared without regard to case); false when the
// path names none of them. Setting one redraws the texts.
bool SetProperty(QueryScreens& q, std::string_view path, std::string_view value);
std::string Property(const QueryScreens& q, std::string_view path);

}  // namespace velk::definition

#pragma once
// The Query Wizard frmwhere: two pages over the current query's restrictions (the restriction
// page, rows of tblwhere) and sort order (the sort order page, rows of tblordby and the lorderby
// flags of tblvarbi). The Restrict and Order commands open it modal on their page; each page's
// closing buttons settle only that page's table and close the wizard, back to the screen named by
// gcwherefrom.
//
// Wizard holds what the form draws; the form hands the user's actions to the functions below.
// Both pages edit their tables in place; the state taken at opening (the live restriction rows,
// the sort keys, the chosen variables' lorderby flags) is what each page's Cancel puts back.
//
// Restriction rows are written so that the generators accept them (see generation/clauses.h): a
// value never empty nor holding a blank, a typed value a number of the variable's width and
// decimals or a date yyyymmdd, brackets that close only what opened before, a line that fits
// cwhereline.
//
// REQUIRES the window set loaded (tblvarbi, tblcdebi, tblwhere, tblordby, tblyear, tbloper and
// tbltrans open).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "definition/query_screens.h"

namespace velk::definition {

inline constexpr int kPageOrder = 1, kPageRestrict = 2;
// The width of tblwhere.cwhereline.
inline constexpr size_t kWhereLineWidth = 100;

struct YearList {
  std::vector<std::string> years;  // the chosen years, newest first
  int item = 0;
  bool shown = false;    // longitudinal queries only
  bool enabled = false;  // the list
  bool label_enabled = false;
  std::string Shown() const { return years.empty() ? std::string() : years[item]; }
};

struct RestrictState {
  std::vector<std::string> fields;  // CboFields: the chosen variables in stored order
  std::string field;                // the variable in hand
  std::string long_name;            // Edtlname
  bool long_name_shown = false;
  std::vector<std::string> operators;  // CboOperator, in the language of its row source
  int operator_item = 0;
  bool value_box = false;          // Txtvalue shown; otherwise the code list CboValue
  std::string value;               // Txtvalue
  std::vector<std::string> codes;  // CboValue
  int code_item = 0;
  YearList years;
  bool add = true, remove = false, andor = false, lbracket = false, rbracket = false, save = true;
  uint32_t current = 0;  // GnRecno: the record of tblwhere drawn inverted; 0 none
};

struct OrderState {
  std::vector<std::string> fields;  // Grdqueryflds: chosen, not lorderby, by name
  int field_item = -1;              // the row picked; -1 none
  int key_item = -1;                // the row of the sort list picked (record order); -1 none
  std::string long_name;            // edtlname
  YearList years;
  bool add = false, remove = false;
};

// The rows of tblordby as the sort list shows them.
struct OrderKey {
  std::string cname, cyear, cnameyear, cascdesc;
};

class WizardView {
 public:
  virtual ~WizardView() = default;
  virtual void Redraw() = 0;
};

struct Wizard {
  explicit Wizard(QueryScreens& screens);
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  QueryScreens& q;
  frame::Program& p;
  bool visible = false;
  int page = kPageRestrict;
  int nyears = 0;
  RestrictState r;
  OrderState o;
  // Captions and bindings by logical path in lower case ("frmwhere.pageframe1.pgeordby.caption").
  std::map<std::string, std::string> properties;
  WizardView* view = nullptr;

  // Taken at opening; each page's Cancel puts its part back.
  struct WhereRow {
    std::string candor, cwhereline;
    int nandor = 1, nnolbrack = 0, nnorbrack = 0;
  };
  std::vector<WhereRow> opening_where;
  std::vector<OrderKey> opening_order;
  std::map<std::string, bool> opening_lorderby;
};

// Registers the wizard's texts with the program's registry of translated paths.
void InstallWizard(Wizard& w);
std::string WizardProperty(const Wizard& w, std::string_view path);

// The Restrict and Order commands: the language applied again, the query marked as changed, the
// query screens disabled, the wizard shown on the command's page.
void cmdrestrict_Click(Wizard& w);
void cmdorderby_Click(Wizard& w);

// The opening and the closing. Closing gives back the thirteen commands the opening took and
// shows the screen the user came from.
void frmwhere_Show(Wizard& w, int page);
void hidefrmwhere(Wizard& w);
// Whether the year list of the page in front applies to the variable in hand (longitudinal only).
void updatecboyears(Wizard& w);

// --- the restriction page ---
void Pgerestrict_Activate(Wizard& w);
// A variable picked in the field list (by name).
void CboFields_Click(Wizard& w, std::string_view name);
void CboFields_GotFocus(Wizard& w);
void CboFields_LostFocus(Wizard& w);
// The value box lost the focus: the typed value is checked and Add follows the result.
void Txtvalue_LostFocus(Wizard& w);
void CmdAdd_Click(Wizard& w);
void CmdRemove_Click(Wizard& w);
// The user moved to another live row of the grid (its record number).
void GrdRestriction_AfterRowColChange(Wizard& w, uint32_t recno);
void CmdAndOr_Click(Wizard& w);
void CmdLBracket_Click(Wizard& w);
void CmdRBracket_Click(Wizard& w);
// Save Restriction refuses (I00072) while the brackets do not balance in order.
void CmdSaveRestriction_Click(Wizard& w);
void CmdCancel_Click(Wizard& w);

// The live rows of tblwhere in stored order: record number, join word and line.
struct WhereLine {
  uint32_t recno = 0;
  std::string candor, cwhereline;
  int nandor = 1, nnolbrack = 0, nnorbrack = 0;
};
std::vector<WhereLine> LiveRestrictions(frame::Program& p);
// Whether the brackets of the live rows close only what opened before and all close.
bool BracketsBalance(const std::vector<WhereLine>& rows);

// A typed value judged for a variable: the first rule that refuses it gives a message code and its
// extra text; an empty code accepts it. An empty text refuses without a message (code "-").
struct VariableInfo {
  std::string name, type, crange, codeset, long_e, long_f, r_entity;
  int width = 0, decimals = 0;
  std::vector<std::string> codes;  // without ranges, in tblcdebi's order
};
struct ValueCheck {
  std::string code, extra;
};
ValueCheck CheckTypedValue(const VariableInfo& v, std::string_view text, int today_yyyymmdd);
VariableInfo ReadVariable(frame::Program& p, std::string_view name);

// --- the sort order page ---
void PgeOrdby_Activate(Wizard& w);
void PgeOrdby_Click(Wizard& w);
void grdqueryflds_AfterRowColChange(Wizard& w, int item);
void grdordbyflds_AfterRowColChange(Wizard& w, int item);
// The direction cell of a sort-list row clicked: the row picked, its direction toggled.
void grdordbyflds_Column1_Click(Wizard& w, int item);
void PgeOrdby_CmdAdd_Click(Wizard& w);
void PgeOrdby_CmdRemove_Click(Wizard& w);
void PgeOrdby_Cmdcancel_Click(Wizard& w);
void PgeOrdby_CmdSaveOrder_Click(Wizard& w);
std::vector<OrderKey> SortKeys(frame::Program& p);

}  // namespace velk::definition

#pragma once
// The program's global state: one member per global, named as the program names it, with the value
// it has when declared. The start-up program declares the first four; the window set's Load
// declares the rest and sets their initial values. Texts are Windows-1252 bytes (text.h).
//
// Globals are visible to the engine's expressions (a filter may name one) through ReadGlobal, and
// listed with their types and values in the diagnostic dump through DumpGlobals.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value/value.h"

namespace velk::frame {

// Names compared without regard to case, as the program's variables are.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct Globals {
  // --- declared by the start-up program ---
  std::optional<int> gndispcode;  // answer of the last message box; empty after a status message
  int gnerror = 0;
  std::string gclanguage = "E";
  std::string gcDataTable;

  // --- declared by Load ---
  bool declared_by_load = false;  // whether the members below exist yet (for the dump)
  std::string GcSetTalkOffStat, GcSetSafetyOffStat, GcSetCompatOffStat;
  std::string gcSystemdir;  // no trailing separator
  std::string gcQuerydir;   // ends in the separator
  std::string gcTempdir;    // ends in the separator
  std::string gcnewquery;
  std::string gcquerytbl, gcvarbitbl;
  std::string gcwheretbl, gcordbytbl, gcparmtbl, gcyeartbl, gcsqlfile, gctxtfile;
  std::string gcfnamewithoutpath;
  bool glNewquery = false;
  bool Glprocerror = false;
  bool gllongitudinal = false;
  std::string gcPanel = "0";
  std::string gcWeight;
  bool glSortvar = false;
  bool glOutofscope = false;
  std::string GCThemeCt_code, GCSubthemeCT_Code, GCSubSubThemeCt_Code;
  int GNRecsFiltered = 1;
  std::string gcnounitanal;
  int gnlistid = 0;
  std::string gcwherefrom;
  std::string gcfrmvariables = "default";
  int gnVariablecaption = 1;
  int gnvalcmdandor = 1;
  std::vector<std::string> GaCurrVariables{std::string()};
  bool glfirstrestrict = true;
  bool glQueryregister = true;
  bool glQueryrun = false;
  std::string gcBadyears;
  std::string gcYearrange;
  std::array<bool, 22> Gamenuflags{};  // slot n is Gamenuflags[n - 1]
  std::string gcbrowsetable;
  bool glkill = false;
  int gnMaxgl = 32;
  std::array<std::string, 32> gl{};  // the command strings gl1 to gl32: gl[n - 1]
  int Gnmaxvar = 254;
  bool glifshutdown = false;

  // Variables created at run time under names a caller chooses (the table-state guards).
  std::map<std::string, engine::Value, NoCaseLess> named;
};

// The type of analysis of the query on screen. It is held as two globals, as the saved query holds
// it (llong and cPanel): gllongitudinal false is cross-sectional; true is longitudinal by years
// when gcPanel is "0", by panel otherwise (gcPanel the panel part, empty while none is ticked).
// Code that branches on the type asks AnalysisOf; the screens set the two globals.
enum class AnalysisType { kCrossSectional, kByYears, kByPanel };
AnalysisType AnalysisOf(const Globals& g);

// Reads a global (or a named variable) for an expression; false when there is none of that name.
bool ReadGlobal(const Globals& g, std::string_view name, engine::Value& out);

struct DumpEntry {
  std::string name;
  char type;  // C text, N number, L logical, A array element, U no value
  std::string value;
};
// Every declared global and named variable with its type letter and value, in declaration order.
std::vector<DumpEntry> DumpGlobals(const Globals& g);

}  // namespace velk::frame

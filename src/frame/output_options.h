#pragma once
// The output options: settings of tblsyscf (logical fields of its one record) that say which
// files a run writes after its result. The options dialog shows one box per row, the dispatcher
// runs one writer per row that is on, and the headless runner accepts each field in --set. A new
// output option is a row here (and its field in the catalogue).

#include <cstddef>
#include <string_view>

namespace velk::frame {

// The options, in the dialog's order (the order of kOutputOptions).
enum class OutputOptionId : size_t {
  kSasProgram,
  kTextData,
  kDictionary,
  kKeepTable,
  kLabels,
  kCodes,
  kZip,
  kUnivariate,
};

struct OutputOption {
  OutputOptionId id;
  std::string_view control;  // the dialog's check box
  std::string_view field;    // the field of tblsyscf
};

inline constexpr OutputOption kOutputOptions[] = {
    {OutputOptionId::kSasProgram, "chkwritesas", "writesas"},
    {OutputOptionId::kTextData, "chkwritetxt", "writetxt"},
    {OutputOptionId::kDictionary, "chkprintrpt", "printrpt"},
    {OutputOptionId::kKeepTable, "chkkeeptab", "keeptab"},
    {OutputOptionId::kLabels, "chkwritelabels", "writelbl"},
    {OutputOptionId::kCodes, "chkwritecodes", "writecde"},
    {OutputOptionId::kZip, "chkZip", "zipfiles"},
    {OutputOptionId::kUnivariate, "chkUnivariate", "lunivariate"},
};

inline constexpr size_t kOutputOptionCount = std::size(kOutputOptions);

// The row of `id`.
constexpr const OutputOption& OutputOptionOf(OutputOptionId id) {
  return kOutputOptions[static_cast<size_t>(id)];
}

// Every row stands at the place of its id.
static_assert([] {
  for (size_t i = 0; i < kOutputOptionCount; ++i) {
    if (static_cast<size_t>(kOutputOptions[i].id) != i) return false;
  }
  return true;
}());

}  // namespace velk::frame

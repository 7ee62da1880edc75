// TO BE REPLACED by the output writers' shared column rule once it lands.
#include "output/result_columns.h"

#include "frame/text.h"

namespace velk::output {

std::string ColumnName(std::string_view column) {
  std::string s = frame::AllTrim(column);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string ColumnVariable(std::string_view column) {
  std::string s = ColumnName(column);
  size_t cut = s.find('_');
  return cut == std::string::npos ? s : s.substr(0, cut);
}

bool HasYearSuffix(std::string_view column) {
  return ColumnName(column).find('_') != std::string::npos;
}

}  // namespace velk::output

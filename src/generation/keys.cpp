/*
 * Turns a unit's table link into its list of key columns, clears those columns from the chosen
 * variables, and turns catalogue length codes into column types and nines codes. The last two both
 * rest on ParseLengthCode, so a column and its code agree on width and decimals.
 */
#include "generation/keys.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "frame/guards.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::generation {
namespace {

// Trailing blanks go first, so a name padded to its field's width still equals the bare key.
std::string Upper(std::string_view s) {
  std::string u = frame::RTrim(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

std::vector<std::string> loadkeyarray(const TableLinks& links, std::string_view ctrmtbleanal,
                                      bool longitudinal, bool lMainjobchar) {
  std::vector<std::string> keys;
  const TableLink* control = FindLink(links, ctrmtbleanal);
  if (control == nullptr) return keys;
  for (const std::string& k : control->chldkey) {
    if (!k.empty()) keys.push_back(k);
  }
  if (!control->uniqueid.empty()) keys.push_back(control->uniqueid);
  if (!longitudinal) {
    keys.push_back("year");
    if (lMainjobchar) {
      keys.push_back("jobid");
      // The person unit already has personid among its child keys; adding it again would list the
      // column twice.
      if (frame::RTrim(ctrmtbleanal) != "loadcntl") keys.push_back("personid");
    }
  }
  return keys;
}

void removeduplicatekeys(frame::Program& p, const std::vector<std::string>& keys) {
  std::vector<std::string> upper;
  for (const std::string& k : keys) upper.push_back(Upper(k));
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  p.session.Select(vars.alias());
  const uint32_t at = vars.Recno();
  for (uint32_t n = 1; n <= vars.RecCount(); ++n) {
    vars.Go(n);
    engine::Value chosen = vars.Get("lchosen"), name = vars.Get("v_name");
    if (!chosen.is_logical() || !chosen.logical() || !name.is_text()) continue;
    if (std::find(upper.begin(), upper.end(), Upper(name.text())) != upper.end()) {
      vars.Replace("lchosen", engine::Value::Logical(false));
    }
  }
  // A starting number outside 1 to RecCount has no record to return to, so the loop's last
  // position then stays.
  if (at >= 1 && at <= vars.RecCount()) vars.Go(at);
}

LengthCode ParseLengthCode(const engine::Value& v_length) {
  // A null or other non-number gives width 0 and no decimals.
  if (!v_length.is_number()) return {};
  // As written in the catalogue's N(5,1) field: the whole part, then the first decimal digit.
  const std::string text = v_length.number().Format(1);
  // Read from the text, not by arithmetic: as a double, (9.6 - 9) * 10 falls just short of 6 and
  // would truncate to 5.
  LengthCode c;
  const size_t point = text.find('.');
  c.width = std::atoi(text.substr(0, point).c_str());
  if (point != std::string::npos && point + 1 < text.size()) c.decimals = text[point + 1] - '0';
  return c;
}

VarFormat buildvarformat(std::string_view v_typee, const engine::Value& v_length) {
  const std::string type = frame::RTrim(v_typee);
  const LengthCode c = ParseLengthCode(v_length);
  VarFormat f;
  f.cType = type == "Decimal" || type == "Numeric" ? "N" : "C";
  f.nInteger = c.width;
  f.cVarformat = f.cType + "(" + std::to_string(c.width);
  if (c.decimals != 0) f.cVarformat += "," + std::to_string(c.decimals);
  f.cVarformat += ") ";
  return f;
}

engine::Number missingdecimalvalue(const engine::Value& v_length) {
  const LengthCode c = ParseLengthCode(v_length);
  // One place of the width belongs to the point: 7.2 leaves 6 digits, 999999, which at scale 2 is
  // 9999.99. Width 0 is held at no digits and gives 0.
  const int digits = std::max(c.width - 1, 0);
  if (digits <= engine::Number::kMaxScale) {
    int64_t nines = 0;
    for (int i = 0; i < digits; ++i) nines = nines * 10 + 9;
    return engine::Number::Exact(nines, c.decimals);
  }
  // The same nines as a difference of powers: 6 digits with 2 decimals would be 10000 - 0.01.
  return engine::Number::Double(std::pow(10.0, digits - c.decimals) - std::pow(10.0, -c.decimals));
}

}  // namespace velk::generation

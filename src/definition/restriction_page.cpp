// The restriction page of the Query Wizard: conditions of a variable, an operator and a value,
// joined by AND or OR and grouped by brackets, one row of tblwhere each.

#include <cmath>
#include <cstdlib>

#include "definition/restriction_values.h"
#include "definition/wizard.h"
#include "definition/wizard_detail.h"
#include "frame/guards.h"
#include "frame/language.h"
#include "frame/messages.h"
#include "frame/rows.h"
#include "frame/text.h"

namespace velk::definition {
namespace {

using frame::IntOf;
using frame::TextOf;

constexpr std::string_view kFirstJoin = "   ";

bool IsNumberType(std::string_view t) { return t == "Numeric" || t == "Decimal"; }
bool IsTypedType(std::string_view t) { return IsNumberType(t) || t == "Date"; }

std::string TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

bool IsCode(const VariableInfo& v, std::string_view text) {
  for (const std::string& c : v.codes) {
    if (c == text) return true;
  }
  return false;
}

std::string RangeText(const VariableInfo& v, double lower, double upper) {
  std::string extra =
      std::to_string(std::llround(lower)) + " - " + std::to_string(std::llround(upper));
  for (const std::string& c : v.codes) extra += ", " + c;
  return extra;
}

void SetAndOr(Wizard& w, int value) {
  w.p.g.gnvalcmdandor = value;
  frame::changemultivalue(w.p, "CmdAndOr", "frmwhere", value);
}

// ")" and Save Restriction by the brackets of the live rows: ")" while more open than close,
// Save Restriction while every bracket closes one opened before it and all close.
void FollowBrackets(Wizard& w, const std::vector<WhereLine>& rows) {
  int left = 0, right = 0;
  for (const WhereLine& l : rows) {
    left += l.nnolbrack;
    right += l.nnorbrack;
  }
  w.r.rbracket = !rows.empty() && left > right;
  w.r.save = BracketsBalance(rows);
}

bool IsFirstLive(const std::vector<WhereLine>& rows, uint32_t recno) {
  return !rows.empty() && rows.front().recno == recno;
}

void ShowCheck(Wizard& w, const ValueCheck& c) {
  if (!c.code.empty() && c.code != "-") frame::dispmess(w.p, c.code, c.extra);
}

}  // namespace

// --- rows ---

std::vector<WhereLine> LiveRestrictions(frame::Program& p) {
  engine::WorkArea& where = p.session.Area("tblwhere");
  return frame::ReadRows(where, [](engine::WorkArea& a) {
    return WhereLine{.recno = a.Recno(),
                     .candor = a.Get("CAndOr").is_text() ? a.Get("CAndOr").text() : "",
                     .cwhereline = TextOf(a, "cwhereline"),
                     .nandor = IntOf(a, "nandor"),
                     .nnolbrack = IntOf(a, "nnolbrack"),
                     .nnorbrack = IntOf(a, "nnorbrack")};
  });
}

bool BracketsBalance(const std::vector<WhereLine>& rows) {
  int depth = 0;
  for (const WhereLine& l : rows) {
    depth += l.nnolbrack - l.nnorbrack;
    if (depth < 0) return false;
  }
  return depth == 0;
}

// --- the variable in hand and its values ---

VariableInfo ReadVariable(frame::Program& p, std::string_view name) {
  VariableInfo v;
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  for (const VariableInfo& row : frame::ReadRows(vars, [](engine::WorkArea& a) {
         VariableInfo r;
         r.name = TextOf(a, "v_name");
         r.type = TextOf(a, "v_typee");
         r.crange = TextOf(a, "crange");
         r.codeset = TextOf(a, "c_codeset");
         r.long_e = TextOf(a, "v_longe");
         r.long_f = TextOf(a, "v_longf");
         r.r_entity = TextOf(a, "r_entity");
         engine::Value len = a.Get("v_length");
         if (len.is_number()) {
           const double l = len.number().ToDouble();
           r.width = static_cast<int>(l);
           r.decimals = static_cast<int>(std::lround((l - r.width) * 10));
         }
         return r;
       })) {
    if (row.name == name) {
      v = row;
      break;
    }
  }
  if (v.codeset.empty()) return v;
  for (auto& [set, value] : frame::ReadRows(p.session.Area("tblcdebi"), [](engine::WorkArea& a) {
         return std::pair{TextOf(a, "c_set"), TextOf(a, "c_value")};
       })) {
    if (set == v.codeset && value.find(':') == std::string::npos) v.codes.push_back(value);
  }
  return v;
}

ValueCheck CheckTypedValue(const VariableInfo& v, std::string_view typed, int today) {
  const std::string text = TrimRight(typed);
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') return {"I00017", {}};
  }
  if (text.empty()) return {"-", {}};
  const size_t points = std::count(text.begin(), text.end(), '.');
  if (points > 0 && v.type != "Decimal") return {"I00018", {}};
  if (points > 1) return {"I00019", {}};
  const bool code = IsCode(v, text);
  if (IsNumberType(v.type) && !code) {
    // A number the variable's column can hold: digits on both sides allowed, not a point alone,
    // no more decimals than the column has, no wider than it.
    const size_t point = text.find('.');
    const size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    const bool point_alone = text == ".";
    if (point_alone || static_cast<int>(decimals) > v.decimals ||
        (v.width > 0 && static_cast<int>(text.size()) > v.width)) {
      return {"I00070", {}};
    }
  }
  const double number = std::strtod(text.c_str(), nullptr);
  if (IsNumberType(v.type)) {
    const size_t colon = v.crange.find(':');
    if (colon != std::string::npos) {
      const double lower = std::strtod(v.crange.substr(0, colon).c_str(), nullptr);
      const double upper = std::strtod(v.crange.substr(colon + 1).c_str(), nullptr);
      if ((number < lower || number > upper) && !code) {
        return {"I00011", RangeText(v, lower, upper)};
      }
    }
    return {};
  }
  // A date yyyymmdd.
  if (number < 18000101 || number > today) {
    if (code) return {};
    return {"I00010", RangeText(v, 18000101, today)};
  }
  const int year = std::atoi(text.substr(0, 4).c_str());
  const int month = std::atoi(text.substr(4, 2).c_str());
  const int day = std::atoi(text.substr(6, 2).c_str());
  if (month < 1 || month > 12) return {"I00012", {}};
  if (month == 2) {
    const bool leap = year % 4 == 0;
    if (day < 1 || day > (leap ? 29 : 28)) return {leap ? "I00015" : "I00016", {}};
  } else if (month == 4 || month == 6 || month == 9 || month == 11) {
    if (day < 1 || day > 30) return {"I00014", {}};
  } else if (day < 1 || day > 31) {
    return {"I00013", {}};
  }
  return {};
}

// --- the page's handlers ---

namespace detail {

void OpeningButtons(Wizard& w) {
  const std::vector<WhereLine> rows = LiveRestrictions(w.p);
  w.r.current = rows.empty() ? 0 : rows.front().recno;
  w.r.lbracket = w.r.remove = !rows.empty();
  w.r.andor = rows.size() >= 2;
  FollowBrackets(w, rows);
  if (rows.empty()) w.r.save = w.r.rbracket = false;
}

}  // namespace detail

void CboFields_Click(Wizard& w, std::string_view name) {
  w.r.field = std::string(name);
  const VariableInfo v = ReadVariable(w.p, name);
  if (w.p.g.gllongitudinal) {
    const int page = w.page;
    w.page = kPageRestrict;
    updatecboyears(w);
    w.page = page;
  }
  if (IsTypedType(v.type)) {
    w.r.value_box = true;
    w.r.add = !TrimRight(w.r.value).empty();
  } else {
    w.r.value_box = false;
    w.r.codes = v.codes;
    w.r.code_item = 0;
    w.r.add = true;
  }
  w.r.long_name =
      detail::BoundLongName(w, "frmwhere.pageframe1.pgerestrict.edtlname.controlsource", v);
  detail::Draw(w);
}

void Pgerestrict_Activate(Wizard& w) {
  w.page = kPageRestrict;
  // The operator words of the list's row source (tbloper.valuee or tbloper.valuef).
  std::string source = WizardProperty(w, "frmwhere.pageframe1.pgerestrict.cbooperator.rowsource");
  const std::string field = source.substr(source.find('.') + 1);
  w.r.operators.clear();
  for (const std::string& word : frame::ReadRows(
           w.p.session.Area("tbloper"),
           [&](engine::WorkArea& a) { return TextOf(a, field.empty() ? "valuee" : field); })) {
    w.r.operators.push_back(word);
  }
  if (w.r.operator_item >= static_cast<int>(w.r.operators.size())) w.r.operator_item = 0;
  CboFields_Click(w, w.r.field);
  if (w.p.g.glfirstrestrict) w.p.g.glfirstrestrict = false;
  w.r.add = !w.r.value_box || !TrimRight(w.r.value).empty();
  detail::Draw(w);
}

void CboFields_GotFocus(Wizard& w) {
  w.r.long_name_shown = true;
  detail::Draw(w);
}

void CboFields_LostFocus(Wizard& w) {
  w.r.long_name_shown = false;
  detail::Draw(w);
}

void Txtvalue_LostFocus(Wizard& w) {
  const VariableInfo v = ReadVariable(w.p, w.r.field);
  int y = 0, m = 0, d = 0;
  engine::CalendarDate(w.p.clock.Today().jd, y, m, d);
  const ValueCheck c = CheckTypedValue(v, w.r.value, y * 10000 + m * 100 + d);
  ShowCheck(w, c);
  w.r.add = c.code.empty();
  detail::Draw(w);
}

void CmdAdd_Click(Wizard& w) {
  frame::Program& p = w.p;
  if (w.r.field.empty()) return;
  const VariableInfo v = ReadVariable(p, w.r.field);
  std::string value;
  if (w.r.value_box) {
    int y = 0, m = 0, d = 0;
    engine::CalendarDate(p.clock.Today().jd, y, m, d);
    const ValueCheck c = CheckTypedValue(v, w.r.value, y * 10000 + m * 100 + d);
    if (!c.code.empty()) {
      ShowCheck(w, c);
      w.r.add = false;
      detail::Draw(w);
      return;
    }
    value = TrimRight(w.r.value);
  } else {
    if (w.r.code_item >= 0 && w.r.code_item < static_cast<int>(w.r.codes.size())) {
      value = TrimRight(w.r.codes[w.r.code_item]);
    }
    // The generators take the value after the line's last blank.
    if (value.empty() || value.find(' ') != std::string::npos) {
      frame::dispmess(p, "I00071", value);
      return;
    }
  }
  // Whatever the checks above let through, a row holds only a value the run can write.
  if (!RunnableRestrictionValue(v.type, value)) {
    if (IsTypedType(v.type)) {
      frame::dispmess(p, "I00070");
    } else {
      frame::dispmess(p, "I00071", value);
    }
    return;
  }
  std::string line = w.r.field;
  if (w.r.years.shown && w.r.years.enabled && !w.r.years.years.empty()) {
    line += "_" + w.r.years.Shown();
  }
  const std::string op =
      w.r.operators.empty() ? std::string() : TrimRight(w.r.operators[w.r.operator_item]);
  line += " " + op + " " + value;
  if (line.size() > kWhereLineWidth) {
    frame::dispmess(p, "I00073");
    return;
  }

  frame::KeepCurrentArea keep(p.session);
  engine::WorkArea& where = p.session.Area("tblwhere");
  const bool only = LiveRestrictions(p).empty();
  where.AppendBlank();
  where.Replace("cwhereline", engine::Value::Text(line));
  where.Replace("nandor", engine::Value::Int(1));
  where.Replace("nnolbrack", engine::Value::Int(0));
  where.Replace("nnorbrack", engine::Value::Int(0));
  where.Replace("CAndOr",
                engine::Value::Text(only ? std::string(kFirstJoin) : detail::JoinWord(p, 1)));
  w.r.current = where.Recno();
  w.r.lbracket = w.r.remove = true;
  if (only) {
    w.r.andor = false;
    SetAndOr(w, 1);
  } else {
    w.r.andor = true;
    SetAndOr(w, 2);
  }
  FollowBrackets(w, LiveRestrictions(p));
  detail::Draw(w);
}

void CmdRemove_Click(Wizard& w) {
  frame::Program& p = w.p;
  frame::KeepCurrentArea keep(p.session);
  std::vector<WhereLine> rows = LiveRestrictions(p);
  auto it = std::find_if(rows.begin(), rows.end(),
                         [&](const WhereLine& l) { return l.recno == w.r.current; });
  if (it == rows.end()) return;
  engine::WorkArea& where = p.session.Area("tblwhere");
  if (rows.size() >= 2 && it == rows.begin()) {
    w.r.current = std::next(it)->recno;
    where.Go(w.r.current);
    where.Replace("CAndOr", engine::Value::Text(std::string(kFirstJoin)));
  } else if (rows.size() >= 2) {
    w.r.current = std::prev(it)->recno;
  } else {
    w.r.current = 0;
    w.r.lbracket = w.r.rbracket = w.r.remove = false;
  }
  where.Go(it->recno);
  where.Delete();
  FollowBrackets(w, LiveRestrictions(p));
  w.r.andor = false;
  detail::Draw(w);
}

void GrdRestriction_AfterRowColChange(Wizard& w, uint32_t recno) {
  const std::vector<WhereLine> rows = LiveRestrictions(w.p);
  if (rows.empty()) {
    w.r.lbracket = w.r.rbracket = w.r.remove = w.r.andor = w.r.save = false;
    w.r.current = 0;
    detail::Draw(w);
    return;
  }
  auto it =
      std::find_if(rows.begin(), rows.end(), [&](const WhereLine& l) { return l.recno == recno; });
  if (it == rows.end()) return;
  w.r.current = recno;
  w.r.lbracket = w.r.remove = true;
  if (!IsFirstLive(rows, recno)) {
    w.r.andor = true;
    SetAndOr(w, it->nandor == 1 ? 2 : 1);
  } else {
    w.r.andor = false;
    SetAndOr(w, 1);
  }
  FollowBrackets(w, rows);
  detail::Draw(w);
}

void CmdAndOr_Click(Wizard& w) {
  frame::Program& p = w.p;
  const std::vector<WhereLine> rows = LiveRestrictions(p);
  if (w.r.current == 0 || IsFirstLive(rows, w.r.current)) return;
  frame::KeepCurrentArea keep(p.session);
  engine::WorkArea& where = p.session.Area("tblwhere");
  const int offered = p.g.gnvalcmdandor == 2 ? 2 : 1;
  where.Go(w.r.current);
  where.Replace("CAndOr", engine::Value::Text(detail::JoinWord(p, offered)));
  where.Replace("nandor", engine::Value::Int(offered));
  SetAndOr(w, offered == 1 ? 2 : 1);
  detail::Draw(w);
}

namespace {

void Bracket(Wizard& w, bool left) {
  frame::Program& p = w.p;
  if (w.r.current == 0) return;
  frame::KeepCurrentArea keep(p.session);
  engine::WorkArea& where = p.session.Area("tblwhere");
  where.Go(w.r.current);
  if (where.Deleted()) return;
  std::string line = TextOf(where, "cwhereline");
  if (line.size() + 1 > kWhereLineWidth) {
    frame::dispmess(p, "I00073");
    return;
  }
  line = left ? "(" + line : line + ")";
  const char* field = left ? "nnolbrack" : "nnorbrack";
  where.Replace("cwhereline", engine::Value::Text(line));
  where.Replace(field, engine::Value::Int(IntOf(where, field) + 1));
  FollowBrackets(w, LiveRestrictions(p));
  detail::Draw(w);
}

}  // namespace

void CmdLBracket_Click(Wizard& w) { Bracket(w, true); }
void CmdRBracket_Click(Wizard& w) {
  if (w.r.rbracket) Bracket(w, false);
}

void CmdSaveRestriction_Click(Wizard& w) {
  if (!BracketsBalance(LiveRestrictions(w.p))) {
    frame::dispmess(w.p, "I00072");
    return;
  }
  hidefrmwhere(w);
}

void CmdCancel_Click(Wizard& w) {
  frame::Program& p = w.p;
  {
    frame::KeepCurrentArea keep(p.session);
    engine::WorkArea& where = p.session.Area("tblwhere");
    where.Zap();
    for (const Wizard::WhereRow& r : w.opening_where) {
      where.AppendBlank();
      where.Replace("CAndOr", engine::Value::Text(r.candor));
      where.Replace("cwhereline", engine::Value::Text(r.cwhereline));
      where.Replace("nandor", engine::Value::Int(r.nandor));
      where.Replace("nnolbrack", engine::Value::Int(r.nnolbrack));
      where.Replace("nnorbrack", engine::Value::Int(r.nnorbrack));
    }
    where.GoTop();
  }
  hidefrmwhere(w);
}

}  // namespace velk::definition

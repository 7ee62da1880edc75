#include "frame/globals.h"

#include "engine/fs/fs.h"
#include "frame/text.h"

namespace velk::frame {
namespace {

// Calls f(name, member) for every global of the start-up program, then, once Load has declared
// them, for the others. G is Globals or const Globals.
template <class G, class F>
void ForEachGlobal(G& g, F&& f) {
  f("gndispcode", g.gndispcode);
  f("gnerror", g.gnerror);
  f("gclanguage", g.gclanguage);
  f("gcDataTable", g.gcDataTable);
  if (!g.declared_by_load) return;
  f("GcSetTalkOffStat", g.GcSetTalkOffStat);
  f("GcSetSafetyOffStat", g.GcSetSafetyOffStat);
  f("GcSetCompatOffStat", g.GcSetCompatOffStat);
  f("gcSystemdir", g.gcSystemdir);
  f("gcQuerydir", g.gcQuerydir);
  f("gcTempdir", g.gcTempdir);
  f("gcnewquery", g.gcnewquery);
  f("gcquerytbl", g.gcquerytbl);
  f("gcvarbitbl", g.gcvarbitbl);
  f("gcwheretbl", g.gcwheretbl);
  f("gcordbytbl", g.gcordbytbl);
  f("gcparmtbl", g.gcparmtbl);
  f("gcyeartbl", g.gcyeartbl);
  f("gcsqlfile", g.gcsqlfile);
  f("gctxtfile", g.gctxtfile);
  f("gcfnamewithoutpath", g.gcfnamewithoutpath);
  f("glNewquery", g.glNewquery);
  f("Glprocerror", g.Glprocerror);
  f("gllongitudinal", g.gllongitudinal);
  f("gcPanel", g.gcPanel);
  f("gcWeight", g.gcWeight);
  f("glSortvar", g.glSortvar);
  f("glOutofscope", g.glOutofscope);
  f("GCThemeCt_code", g.GCThemeCt_code);
  f("GCSubthemeCT_Code", g.GCSubthemeCT_Code);
  f("GCSubSubThemeCt_Code", g.GCSubSubThemeCt_Code);
  f("GNRecsFiltered", g.GNRecsFiltered);
  f("gcnounitanal", g.gcnounitanal);
  f("gnlistid", g.gnlistid);
  f("gcwherefrom", g.gcwherefrom);
  f("gcfrmvariables", g.gcfrmvariables);
  f("gnVariablecaption", g.gnVariablecaption);
  f("gnvalcmdandor", g.gnvalcmdandor);
  f("GaCurrVariables", g.GaCurrVariables);
  f("glfirstrestrict", g.glfirstrestrict);
  f("glQueryregister", g.glQueryregister);
  f("glQueryrun", g.glQueryrun);
  f("gcBadyears", g.gcBadyears);
  f("gcYearrange", g.gcYearrange);
  f("Gamenuflags", g.Gamenuflags);
  f("gcbrowsetable", g.gcbrowsetable);
  f("glkill", g.glkill);
  f("gnMaxgl", g.gnMaxgl);
  for (size_t i = 0; i < g.gl.size(); ++i) f("gl" + std::to_string(i + 1), g.gl[i]);
  f("Gnmaxvar", g.Gnmaxvar);
  f("glifshutdown", g.glifshutdown);
}

engine::Value AsValue(const std::string& s) { return engine::Value::Text(s); }
engine::Value AsValue(int n) { return engine::Value::Int(n); }
engine::Value AsValue(bool b) { return engine::Value::Logical(b); }
// A variable without a value reads as false.
engine::Value AsValue(const std::optional<int>& n) {
  return n ? engine::Value::Int(*n) : engine::Value::Logical(false);
}
template <class T>
std::optional<engine::Value> Scalar(const T& v) {
  return AsValue(v);
}
template <class T, size_t N>
std::optional<engine::Value> Scalar(const std::array<T, N>&) {
  return std::nullopt;
}
template <class T>
std::optional<engine::Value> Scalar(const std::vector<T>&) {
  return std::nullopt;
}

std::string Shown(const std::string& s) { return "\"" + s + "\""; }
std::string Shown(int n) { return std::to_string(n); }
std::string Shown(bool b) { return b ? ".T." : ".F."; }

struct Dumper {
  std::vector<DumpEntry>& out;
  void operator()(const std::string& name, const std::string& v) {
    out.push_back({name, 'C', Shown(v)});
  }
  void operator()(const std::string& name, int v) { out.push_back({name, 'N', Shown(v)}); }
  void operator()(const std::string& name, bool v) { out.push_back({name, 'L', Shown(v)}); }
  void operator()(const std::string& name, const std::optional<int>& v) {
    if (v) {
      out.push_back({name, 'N', Shown(*v)});
    } else {
      out.push_back({name, 'U', "(no value)"});
    }
  }
  void operator()(const std::string& name, const std::vector<std::string>& v) {
    out.push_back({name, 'A', "(" + std::to_string(v.size()) + " elements)"});
    for (size_t i = 0; i < v.size(); ++i) {
      out.push_back({name + "[" + std::to_string(i + 1) + "]", 'C', Shown(v[i])});
    }
  }
  template <size_t N>
  void operator()(const std::string& name, const std::array<bool, N>& v) {
    out.push_back({name, 'A', "(" + std::to_string(N) + " elements)"});
    for (size_t i = 0; i < N; ++i) {
      out.push_back({name + "[" + std::to_string(i + 1) + "]", 'L', Shown(v[i])});
    }
  }
};

}  // namespace

AnalysisType AnalysisOf(const Globals& g) {
  if (!g.gllongitudinal) return AnalysisType::kCrossSectional;
  return AllTrim(g.gcPanel) == "0" ? AnalysisType::kByYears : AnalysisType::kByPanel;
}

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    char x = up(a[i]), y = up(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

bool ReadGlobal(const Globals& g, std::string_view name, engine::Value& out) {
  bool found = false;
  ForEachGlobal(g, [&](const std::string& n, const auto& member) {
    if (found || !engine::fs::EqualsNoCase(n, name)) return;
    if (auto v = Scalar(member)) {
      out = *v;
      found = true;
    }
  });
  if (found) return true;
  auto it = g.named.find(std::string(name));
  if (it == g.named.end()) return false;
  out = it->second;
  return true;
}

std::vector<DumpEntry> DumpGlobals(const Globals& g) {
  std::vector<DumpEntry> out;
  Dumper d{out};
  ForEachGlobal(g, [&](const std::string& n, const auto& member) { d(n, member); });
  for (const auto& [name, v] : g.named) {
    char type = v.is_text() ? 'C' : v.is_number() ? 'N' : v.is_logical() ? 'L' : 'U';
    out.push_back({name, type, v.is_text() ? Shown(v.text()) : v.Debug()});
  }
  return out;
}

}  // namespace velk::frame

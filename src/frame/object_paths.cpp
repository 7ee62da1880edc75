#include "frame/object_paths.h"

#include "engine/error.h"
#include "engine/value/cp1252.h"

namespace velk::frame {

namespace {

std::string BarName(std::string_view popup, int bar) {
  return engine::Cp1252Lower(popup) + "." + std::to_string(bar);
}

}  // namespace

const std::vector<std::string_view> kWindowSetForms = {
    "FrmSubtheme", "FrmSubsubtheme", "FrmVariables", "FrmWhere",  "frmFind",     "frmStatus",
    "frmOptions",  "frmWeight",      "frmAbout",     "frmBrowse", "TbrRetrieval"};

void ObjectPaths::Add(std::string_view path, Setter setter) {
  paths_[engine::Cp1252Lower(path)] = std::move(setter);
}

void ObjectPaths::AddPad(std::string_view pad, Setter setter) {
  pads_[engine::Cp1252Lower(pad)] = std::move(setter);
}

void ObjectPaths::AddBar(std::string_view popup, int bar, Setter setter) {
  bars_[BarName(popup, bar)] = std::move(setter);
}

void ObjectPaths::RemoveForm(std::string_view form) {
  const std::string prefix = engine::Cp1252Lower(form) + ".";
  for (auto it = paths_.lower_bound(prefix); it != paths_.end() && it->first.starts_with(prefix);) {
    it = paths_.erase(it);
  }
}

void ObjectPaths::Clear() {
  paths_.clear();
  pads_.clear();
  bars_.clear();
  redraws_.clear();
}

bool ObjectPaths::Has(std::string_view path) const {
  return paths_.contains(engine::Cp1252Lower(path));
}

bool ObjectPaths::HasForm(std::string_view form) const {
  const std::string prefix = engine::Cp1252Lower(form) + ".";
  auto it = paths_.lower_bound(prefix);
  return it != paths_.end() && it->first.starts_with(prefix);
}

void ObjectPaths::Set(std::string_view path, std::string_view text) const {
  auto it = paths_.find(engine::Cp1252Lower(path));
  if (it != paths_.end()) {
    it->second(text);
    return;
  }
  // The object is known when another property of it is registered.
  const size_t dot = path.rfind('.');
  const std::string object =
      engine::Cp1252Lower(path.substr(0, dot == std::string_view::npos ? 0 : dot)) + ".";
  bool known = false;
  for (auto o = paths_.lower_bound(object); o != paths_.end() && o->first.starts_with(object);
       ++o) {
    if (o->first.find('.', object.size()) == std::string::npos) {
      known = true;
      break;
    }
  }
  if (known) {
    throw engine::Error(kPropertyNotFound, "Property " + std::string(path) + " is not found.");
  }
  throw engine::Error(kUnknownMember, "Unknown member " + std::string(path) + ".");
}

void ObjectPaths::SetPad(std::string_view pad, std::string_view text) const {
  auto it = pads_.find(engine::Cp1252Lower(pad));
  if (it == pads_.end())
    throw engine::Error(kUnknownMember, "Menu pad " + std::string(pad) + " is not found.");
  it->second(text);
}

void ObjectPaths::SetBar(std::string_view popup, int bar, std::string_view text) const {
  auto it = bars_.find(BarName(popup, bar));
  if (it == bars_.end()) {
    throw engine::Error(kUnknownMember, "Bar " + std::to_string(bar) + " of popup " +
                                            std::string(popup) + " is not found.");
  }
  it->second(text);
}

}  // namespace velk::frame

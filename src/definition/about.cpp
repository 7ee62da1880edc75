#include "definition/about.h"

#include "engine/value/cp1252.h"
#include "frame/language.h"
#include "frame/program.h"

namespace velk::definition {
namespace {

constexpr std::string_view kForm = "frmabout";

// The box as designed: the fixed captions; the shipper's values come from the catalogue.
std::map<std::string, std::string> DesignTexts() {
  std::map<std::string, std::string> texts = {
      {"frmabout.caption", "About VELKDRS"},
      {"frmabout.lblversion1.caption", "Version:"},
      {"frmabout.lbldaterelease1.caption", "Release Date:"},
      {"frmabout.lblcopyright1.caption", "Copyright:"},
      {"frmabout.lblinquiries.caption", "Please direct all inquiries to:"},
      {"frmabout.lblphone1.caption", "Telephone:"},
      {"frmabout.lbltollfree1.caption", "Toll free:"},
      {"frmabout.lblfax1.caption", "Fax:"},
      {"frmabout.lblinternet1.caption", "Internet:"},
      {"frmabout.cmdok.caption", "OK"},
  };
  for (std::string_view label : kAboutLabels) {
    texts.try_emplace(
        engine::Cp1252Lower(std::string(kForm) + "." + std::string(label) + ".caption"));
  }
  return texts;
}

void Draw(About& a) {
  if (a.view != nullptr) a.view->Redraw();
}

}  // namespace

About::About(frame::Program& program) : p(program), properties(DesignTexts()) {
  for (const frame::TransRow& row : frame::ReadTransRows(p)) {
    if (row.typeofob != 1 || !frame::RowApplies(p, row)) continue;
    auto it = properties.find(engine::Cp1252Lower(row.property));
    if (it != properties.end()) it->second = frame::RowText(p, row, p.chosenlang);
  }
}

void InstallAbout(About& a) {
  for (const auto& [path, value] : a.properties) {
    a.p.paths.Add(path, [&a, key = path](std::string_view text) {
      a.properties[key] = std::string(text);
      Draw(a);
    });
  }
}

std::string AboutProperty(const About& a, std::string_view path) {
  auto it = a.properties.find(engine::Cp1252Lower(path));
  return it == a.properties.end() ? std::string() : it->second;
}

void frmAbout_Show(About& a) {
  a.visible = true;
  Draw(a);
}

void frmAbout_cmdOK_Click(About& a) {
  a.visible = false;
  Draw(a);
}

}  // namespace velk::definition

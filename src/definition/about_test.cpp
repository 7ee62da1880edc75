#include "definition/about.h"

#include <gtest/gtest.h>

#include <regex>

#include "definition/testing/query.h"
#include "frame/language.h"

namespace velk::definition {
namespace {

using testing::Query;

struct Box : Query {
  explicit Box(const char* language = "E")
      : Query(kCrossSectional, "01", {.language = language}), about(*d.p) {
    InstallAbout(about);
  }
  std::string Text(const char* control) const {
    return AboutProperty(about, std::string("frmAbout.") + control + ".Caption");
  }
  About about;
};

TEST(AboutBox, TakesTheShippersValuesFromTheCatalogueInTheLanguageInForce) {
  struct Case {
    const char* language;
    const char* control;
    const char* text;  // Windows-1252
  };
  const Case cases[] = {
      {"E", "lblVersion1", "Version:"},
      {"E", "lblCopyright2", "VELK Survey Project"},
      {"E", "lblContact1", "Data Access Services"},
      {"E", "lblContact2", "(Survey Operations Division)"},
      {"E", "lblPhone2", "(000) 555-0100"},
      {"E", "lblTollfree2", "1-800-555-0199"},
      {"E", "lblFax2", "(000) 555-0101"},
      {"E", "lblInternet2", "velk-help@example.org"},
      {"E", "cmdOK", "OK"},
      {"F", "lblDaterelease1", "Date de diffusion:"},
      {"F", "lblCopyright2", "Projet de l'enqu\xEAte VELK"},
      {"F", "lblContact1",
       "Services d'acc\xE8s aux donn\xE9"
       "es"},
      {"F", "lblInquiries", "Veuillez adresser toute demande \xE0:"},
      {"F", "lblInternet2", "velk-help@example.org"},
  };
  for (const char* language : {"E", "F"}) {
    Box t(language);
    for (const Case& c : cases) {
      if (std::string_view(c.language) != language) continue;
      EXPECT_EQ(t.Text(c.control), c.text) << language << " " << c.control;
    }
    EXPECT_EQ(AboutProperty(t.about, "frmAbout.Caption"),
              language == std::string_view("E") ? "About VELKDRS" : "\xC0 propos de VELKDRS");
    // The build fills the version and its date into the catalogue.
    EXPECT_TRUE(std::regex_match(t.Text("lblVersion2"), std::regex(R"(\d+\.\d+\.\d+)")))
        << t.Text("lblVersion2");
    EXPECT_TRUE(std::regex_match(t.Text("lblDaterelease2"), std::regex(R"(\d{4}/\d{2}/\d{2})")))
        << t.Text("lblDaterelease2");
    for (std::string_view label : kAboutLabels) {
      EXPECT_FALSE(AboutProperty(t.about, "frmAbout." + std::string(label) + ".Caption").empty())
          << label;
    }
  }
}

TEST(AboutBox, ShownAgainAfterOkIsTheSameBoxAndTouchesNoState) {
  Box t;
  const auto before = t.about.properties;
  const std::string current = t.d.p->session.current() ? t.d.p->session.current()->alias() : "";
  const size_t shown = t.d.screen.shown().size();
  for (int i = 0; i < 2; ++i) {
    frmAbout_Show(t.about);
    EXPECT_TRUE(t.about.visible);
    frmAbout_cmdOK_Click(t.about);
    EXPECT_FALSE(t.about.visible);
  }
  EXPECT_EQ(t.about.properties, before);
  EXPECT_EQ(t.d.p->session.current() ? t.d.p->session.current()->alias() : "", current);
  EXPECT_EQ(t.d.screen.shown().size(), shown);
}

TEST(AboutBox, FollowsTheLanguageSwitchWhetherShownOrHidden) {
  Box t;
  frmAbout_Show(t.about);
  frame::CmdChooseLang_Click(*t.d.p);
  EXPECT_EQ(t.Text("lblPhone1"), "T\xE9l\xE9phone:");
  EXPECT_TRUE(t.about.visible);
  frmAbout_cmdOK_Click(t.about);
  frame::CmdChooseLang_Click(*t.d.p);
  EXPECT_EQ(t.Text("lblPhone1"), "Telephone:");
  EXPECT_EQ(t.Text("lblContact1"), "Data Access Services");
  EXPECT_FALSE(t.about.visible);
}

}  // namespace
}  // namespace velk::definition

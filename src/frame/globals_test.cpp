// The type of analysis read from its two globals, as a query on screen or a saved one holds them.

#include "frame/globals.h"

#include <gtest/gtest.h>

namespace velk::frame {
namespace {

TEST(AnalysisOf, TheTwoGlobalsGiveOneType) {
  struct Case {
    bool longitudinal;
    const char* panel;
    AnalysisType type;
  };
  const Case cases[] = {
      {false, "0", AnalysisType::kCrossSectional},
      // A cross-sectional query never reads its panel.
      {false, "3", AnalysisType::kCrossSectional},
      {true, "0", AnalysisType::kByYears},
      // Generated commands compare the panel trimmed; every branch follows them.
      {true, " 0 ", AnalysisType::kByYears},
      {true, "3", AnalysisType::kByPanel},
      {true, "2+3", AnalysisType::kByPanel},
      // By panel, before a panel is ticked.
      {true, "", AnalysisType::kByPanel},
  };
  for (const Case& c : cases) {
    Globals g;
    g.gllongitudinal = c.longitudinal;
    g.gcPanel = c.panel;
    EXPECT_EQ(AnalysisOf(g), c.type) << c.longitudinal << " '" << c.panel << "'";
  }
}

}  // namespace
}  // namespace velk::frame

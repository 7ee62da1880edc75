#pragma once
// Test support: golden listings in testdata/. VELK_UPDATE_GOLDEN=1 writes the fixture instead of
// comparing, after an intended change (read the diff).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velk::generation::testing {

inline void ExpectGolden(const std::string& name, const std::string& text) {
  const std::filesystem::path file = std::filesystem::path(VELK_GENERATION_FIXTURES) / name;
  if (std::getenv("VELK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(file, std::ios::binary) << text;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "no fixture " << file;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(text, want.str()) << "fixture " << name;
}

}  // namespace velk::generation::testing

#include "symmetry/site_element.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace refcif {
namespace {

std::vector<FormulaEntry> formula(std::initializer_list<const char*> symbols) {
  std::vector<FormulaEntry> entries;
  for (const char* symbol : symbols) entries.push_back({FixedText<8>(symbol), 1.0f});
  return entries;
}

TEST(SiteElement, LabelsToElementSymbols) {
  const struct {
    std::string label;
    std::vector<FormulaEntry> formula;
    std::string element;
  } cases[] = {
      {"OH1", formula({"O", "H"}), "O"},  // "Oh" is no element of the formula
      {"Fe2", formula({"Fe", "O"}), "Fe"},
      {"Fe2+", formula({"Fe", "O"}), "Fe"},
      {"C12", formula({"C", "Cl"}), "C"},
      {"Cl1", formula({"C", "Cl"}), "Cl"},
      {"CL1", formula({"C", "Cl"}), "Cl"},
      {"cl1", formula({"C", "Cl"}), "Cl"},
      {"O", formula({"O", "H"}), "O"},
      // The formula comes before the element table ...
      {"Co1", formula({"C", "O"}), "C"},
      {"Co1", formula({"Co", "O"}), "Co"},
      // ... and the table serves when the formula names no element the label starts with, or
      // when the parser refused the formula.
      {"Co1", formula({"Fe"}), "Co"},
      {"Co1", {}, "Co"},
      {"OH1", {}, "O"},
      {"Wat1", {}, "W"},
      {"D1", {}, "D"},
      {"Ku", {}, "Ku"},
      // None: no letters first, or letters that name no element.
      {"Xx1", formula({"O"}), ""},
      {"1Na", formula({"Na"}), ""},
      {"", formula({"O"}), ""},
      {"Q", {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(site_element(c.label, c.formula).view(), c.element) << c.label;
  }
}

}  // namespace
}  // namespace refcif

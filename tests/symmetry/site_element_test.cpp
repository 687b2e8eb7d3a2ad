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

using Source = ElementSource;

TEST(SiteElement, LabelsToElementSymbols) {
  const struct {
    std::string label;
    std::vector<FormulaEntry> formula;
    std::string element;
    ElementSource source;
  } cases[] = {
      {"OH1", formula({"O", "H"}), "O", Source::formula},  // "Oh" is no element of the formula
      {"Fe2", formula({"Fe", "O"}), "Fe", Source::formula},
      {"Fe2+", formula({"Fe", "O"}), "Fe", Source::formula},
      {"C12", formula({"C", "Cl"}), "C", Source::formula},
      {"Cl1", formula({"C", "Cl"}), "Cl", Source::formula},
      {"CL1", formula({"C", "Cl"}), "Cl", Source::formula},
      {"cl1", formula({"C", "Cl"}), "Cl", Source::formula},
      {"O", formula({"O", "H"}), "O", Source::formula},
      // The formula comes before the element table ...
      {"Co1", formula({"C", "O"}), "C", Source::formula},
      {"Co1", formula({"Co", "O"}), "Co", Source::formula},
      // ... and the table serves when the formula names no element the label starts with, or
      // when the parser refused the formula.
      {"Co1", formula({"Fe"}), "Co", Source::table},
      {"T1", formula({"Si", "O"}), "T", Source::table},
      {"Co1", {}, "Co", Source::table},
      {"OH1", {}, "O", Source::table},
      {"Wat1", {}, "W", Source::table},
      {"D1", {}, "D", Source::table},
      {"Ku", {}, "Ku", Source::table},
      // Water molecules' labels are their oxygen where the formula has O and no W.
      {"W1", formula({"Cu", "S", "O", "H"}), "O", Source::water},
      {"w", formula({"O"}), "O", Source::water},
      {"W(3)", formula({"O"}), "O", Source::water},
      {"Wat2", formula({"O", "H"}), "O", Source::water},
      {"Wat(4)", formula({"O"}), "O", Source::water},
      {"WatII", formula({"O"}), "O", Source::water},
      {"WAT5", formula({"O"}), "O", Source::water},
      {"OW3", formula({"O", "H"}), "O", Source::formula},
      {"W1", formula({"W", "O"}), "W", Source::formula},  // tungsten, where the formula has it
      {"Wat1", formula({"W", "O"}), "W", Source::formula},
      {"W1", formula({"Fe", "S"}), "W", Source::table},  // no O: no water
      {"Wa1", formula({"O"}), "W", Source::table},       // "Wa" is no water label
      {"Wo1", formula({"O"}), "W", Source::table},
      // None: no letters first, or letters that name no element.
      {"Xx1", formula({"O"}), "", Source::none},
      {"1Na", formula({"Na"}), "", Source::none},
      {"", formula({"O"}), "", Source::none},
      {"Q", {}, "", Source::none},
  };
  for (const auto& c : cases) {
    const SiteElement found = find_site_element(c.label, formula_symbols(c.formula));
    EXPECT_EQ(found.symbol.view(), c.element) << c.label;
    EXPECT_EQ(found.source, c.source) << c.label;
    EXPECT_EQ(site_element(c.label, c.formula).view(), c.element) << c.label;
  }
}

}  // namespace
}  // namespace refcif

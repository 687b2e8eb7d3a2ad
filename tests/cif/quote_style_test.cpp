#include "cif/quote_style.hpp"

#include <gtest/gtest.h>

namespace refcif {
namespace {

TEST(QuoteStyle, ChoosesTheFirstDelimiterThatCannotCloseEarly) {
  EXPECT_EQ(quote_style(""), QuoteStyle::apostrophes);
  EXPECT_EQ(quote_style("'P 1'"), QuoteStyle::apostrophes);
  EXPECT_EQ(quote_style("' "), QuoteStyle::double_quotes);
  EXPECT_EQ(quote_style("\" ' "), QuoteStyle::text_field);
  EXPECT_EQ(quote_style("\"\t'\t"), QuoteStyle::text_field);
  // gemmi ends a quoted value at its delimiter followed by "#" as well.
  EXPECT_EQ(quote_style("P 2'#"), QuoteStyle::double_quotes);
  EXPECT_EQ(quote_style("P 2' \"x\"#2"), QuoteStyle::text_field);
  EXPECT_EQ(delimiter_for(QuoteStyle::apostrophes), "'");
  EXPECT_EQ(delimiter_for(QuoteStyle::double_quotes), "\"");
}

}  // namespace
}  // namespace refcif

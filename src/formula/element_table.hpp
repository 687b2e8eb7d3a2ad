// The element symbols a formula may name, and the elements its result lists first.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace refcif {

// An element is named by its 1-based position in `ElementTable`; 0 names none.
struct ElementTable {
  static constexpr int SIZE = 106;
  // The search starts at O, not at the middle of the table, as it always has: the result does
  // not depend on it, and O, the commonest element of mineral formulas, takes one probe.
  static constexpr int FIRST_PROBE = 65;

  // Upper case, a one-letter symbol padded with a blank, strictly ascending as unsigned bytes.
  // D and T are elements of their own here, and so are KU and LW.
  static constexpr char SYMBOLS[SIZE][3] = {
      "AC", "AG", "AL", "AM", "AR", "AS", "AT", "AU", "B ", "BA",  //   1- 10
      "BE", "BI", "BK", "BR", "C ", "CA", "CD", "CE", "CF", "CL",  //  11- 20
      "CM", "CO", "CR", "CS", "CU", "D ", "DY", "ER", "ES", "EU",  //  21- 30
      "F ", "FE", "FM", "FR", "GA", "GD", "GE", "H ", "HE", "HF",  //  31- 40
      "HG", "HO", "I ", "IN", "IR", "K ", "KR", "KU", "LA", "LI",  //  41- 50
      "LU", "LW", "MD", "MG", "MN", "MO", "N ", "NA", "NB", "ND",  //  51- 60
      "NE", "NI", "NO", "NP", "O ", "OS", "P ", "PA", "PB", "PD",  //  61- 70
      "PM", "PO", "PR", "PT", "PU", "RA", "RB", "RE", "RH", "RN",  //  71- 80
      "RU", "S ", "SB", "SC", "SE", "SI", "SM", "SN", "SR", "T ",  //  81- 90
      "TA", "TB", "TC", "TE", "TH", "TI", "TL", "TM", "U ", "V ",  //  91-100
      "W ", "XE", "Y ", "YB", "ZN", "ZR",                          // 101-106
  };

  // The two characters of the element at `position` (1 to SIZE).
  static constexpr std::string_view symbol(int position) {
    return {SYMBOLS[static_cast<std::size_t>(position - 1)], 2};
  }

  // Binary search for an upper-case, blank-padded symbol; 0 when it names no element.
  static int find(char first, char second);
};

// C, H, O, N, S, P: listed first, in this order, when present.
struct LeadingElements {
  static constexpr std::array<int, 6> POSITIONS = {15, 38, 65, 57, 82, 67};
};

}  // namespace refcif

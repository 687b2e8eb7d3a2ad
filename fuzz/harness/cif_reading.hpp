// A CIF text read back by gemmi's CIF grammar and parser, a reader independent of the program, into
// views of the text: each data block's name, its single items and its loops, every value as it
// stands (quoted values with their quotes). Only the fuzz harness links the parser; this header
// holds no gemmi type, so that it is read in C++20 while its source is built as C++17, which
// gemmi needs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace refcif::fuzz {

// A run of elements in one of a document's arrays (std::span, which the C++17 source lacks).
template <typename T>
struct CifRun {
  const T* first = nullptr;
  std::size_t count = 0;
  const T* begin() const { return first; }
  const T* end() const { return first + count; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const T& operator[](std::size_t i) const { return first[i]; }
  const T& front() const { return first[0]; }
  const T& back() const { return first[count - 1]; }
};

struct CifItem {
  std::string_view tag;
  std::string_view value;
};

struct CifLoop {
  CifRun<std::string_view> tags;
  CifRun<std::string_view> values;  // row after row
  std::size_t rows() const { return tags.empty() ? 0 : values.size() / tags.size(); }
};

struct CifBlock {
  std::string_view name;  // after "data_"
  CifRun<CifItem> items;
  CifRun<CifLoop> loops;

  const std::string_view* find(std::string_view tag) const;
  const CifLoop* find_loop(std::string_view first_tag) const;
};

// The blocks, their items and loops stand in a few arrays that a document read again reuses:
// read back once an execution, with one allocation an item or loop they cost a tenth of it.
struct CifDocument {
  std::string error;  // why the text was refused (gemmi's message); empty when it was read
  std::vector<CifBlock> blocks;
  // What the blocks' spans look into.
  std::vector<CifItem> item_store;
  std::vector<CifLoop> loop_store;
  std::vector<std::string_view> tag_store;
  std::vector<std::string_view> value_store;
};

// Reads `text` into `document`, whose arrays it keeps. The views point into `text`, which must
// outlive the document's use. Refused as gemmi's reader refuses: a syntax error, a tag without
// its value, a tag or block name twice (in any case).
void read_cif(std::string_view text, CifDocument& document);

// A value as a reader takes it (gemmi's as_string): quotes removed; a text field without its
// two delimiter lines; "" for the null values ? and . standing bare.
std::string_view cif_text(std::string_view value);

// With -x: the operations listed, the Hall symbol, the number and the setting's name of a block
// against gemmi's own tables. Empty when they agree, else what does not.
std::string symmetry_problem(const std::string& hall, const std::vector<std::string>& operations,
                             const std::string& number, const std::string& setting_name);

// The standard atomic weight gemmi gives an element of the program's table (symbol as "Na", "D"),
// 0 for one it has none for.
double atomic_weight_of(const std::string& symbol);

}  // namespace refcif::fuzz

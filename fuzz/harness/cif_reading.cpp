#include "harness/cif_reading.hpp"

#include <algorithm>
#include <exception>
#include <gemmi/cif.hpp>
#include <gemmi/elem.hpp>
#include <gemmi/symmetry.hpp>
#include <map>
#include <stdexcept>

#include "harness/text_compare.hpp"

namespace refcif::fuzz {

const std::string_view* CifBlock::find(std::string_view tag) const {
  for (const CifItem& item : items) {
    if (same_text(item.tag, tag)) return &item.value;
  }
  return nullptr;
}

const CifLoop* CifBlock::find_loop(std::string_view first_tag) const {
  for (const CifLoop& loop : loops) {
    if (!loop.tags.empty() && same_text(loop.tags.front(), first_tag)) return &loop;
  }
  return nullptr;
}

namespace {

namespace pegtl = tao::pegtl;
namespace rules = gemmi::cif::rules;

// gemmi's grammar with actions that keep views of the text instead of copies, so that reading an
// output allocates next to nothing. While the text is read each block and loop counts its
// elements, which stand in the document's arrays in the order read; their places are set once
// the arrays are whole.
struct Reading {
  CifDocument& document;
  CifBlock& block() { return document.blocks.back(); }
  CifLoop& loop() { return document.loop_store.back(); }
};

template <typename Input>
std::string_view view_of(const Input& in) {
  return {in.begin(), in.size()};
}

template <typename Rule>
struct ViewAction : pegtl::nothing<Rule> {};
template <>
struct ViewAction<rules::datablockname> {
  template <typename Input>
  static void apply(const Input& in, Reading& r) {
    r.document.blocks.emplace_back().name = view_of(in);
  }
};
template <>
struct ViewAction<rules::str_global> {
  template <typename Input>
  static void apply(const Input&, Reading& r) {
    r.document.blocks.emplace_back();
  }
};
template <>
struct ViewAction<rules::framename> {
  template <typename Input>
  static void apply(const Input& in, Reading&) {
    throw pegtl::parse_error("a save frame, which the program never writes", in);
  }
};
template <>
struct ViewAction<rules::item_tag> {
  template <typename Input>
  static void apply(const Input& in, Reading& r) {
    r.document.item_store.push_back({view_of(in), {}});
    ++r.block().items.count;
  }
};
template <>
struct ViewAction<rules::item_value> {
  template <typename Input>
  static void apply(const Input& in, Reading& r) {
    r.document.item_store.back().value = view_of(in);
  }
};
template <>
struct ViewAction<rules::missing_value> {
  template <typename Input>
  static void apply(const Input& in, Reading& r) {
    throw pegtl::parse_error(std::string(r.document.item_store.back().tag) + " has no value", in);
  }
};
template <>
struct ViewAction<rules::str_loop> {
  template <typename Input>
  static void apply(const Input&, Reading& r) {
    r.document.loop_store.emplace_back();
    ++r.block().loops.count;
  }
};
template <>
struct ViewAction<rules::loop_tag> {
  template <typename Input>
  static void apply(const Input& in, Reading& r) {
    r.document.tag_store.push_back(view_of(in));
    ++r.loop().tags.count;
  }
};
template <>
struct ViewAction<rules::loop_value> {
  template <typename Input>
  static void apply(const Input& in, Reading& r) {
    r.document.value_store.push_back(view_of(in));
    ++r.loop().values.count;
  }
};
template <>
struct ViewAction<rules::loop> {
  template <typename Input>
  static void apply(const Input& in, Reading& r) {
    const CifLoop& loop = r.loop();
    if (loop.values.size() % loop.tags.size() != 0)
      throw pegtl::parse_error("Wrong number of values in the loop", in);
  }
};

// Each block's and loop's run where its elements stand, now that the arrays no longer move.
void place_runs(CifDocument& d) {
  std::size_t item = 0;
  std::size_t loop = 0;
  for (CifBlock& block : d.blocks) {
    block.items.first = d.item_store.data() + item;
    block.loops.first = d.loop_store.data() + loop;
    item += block.items.count;
    loop += block.loops.count;
  }
  std::size_t tag = 0;
  std::size_t value = 0;
  for (CifLoop& l : d.loop_store) {
    l.tags.first = d.tag_store.data() + tag;
    l.values.first = d.value_store.data() + value;
    tag += l.tags.count;
    value += l.values.count;
  }
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return gemmi::lower(x) == gemmi::lower(y);
         });
}

// A name twice among `names`, in any case, as gemmi's check_for_duplicates finds it; empty for
// none.
std::string_view twice(std::vector<std::string_view>& names) {
  const auto lower_less = [](std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return gemmi::lower(x) < gemmi::lower(y);
    });
  };
  std::sort(names.begin(), names.end(), lower_less);
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (same_ignoring_case(names[i - 1], names[i])) return names[i];
  }
  return {};
}

}  // namespace

void read_cif(std::string_view text, CifDocument& document) {
  document.error.clear();
  document.blocks.clear();
  document.item_store.clear();
  document.loop_store.clear();
  document.tag_store.clear();
  document.value_store.clear();
  static std::vector<std::string_view>& names = *new std::vector<std::string_view>();
  try {
    pegtl::memory_input<> in(text.data(), text.size(), "cif");
    Reading reading{document};
    pegtl::parse<rules::file, ViewAction, gemmi::cif::Errors>(in, reading);
    place_runs(document);
    names.clear();
    for (const CifBlock& block : document.blocks) names.push_back(block.name);
    if (const std::string_view name = twice(names); !name.empty())
      throw std::runtime_error("duplicate block name: " + std::string(name));
    for (const CifBlock& block : document.blocks) {
      names.clear();
      for (const CifItem& item : block.items) names.push_back(item.tag);
      for (const CifLoop& loop : block.loops)
        names.insert(names.end(), loop.tags.begin(), loop.tags.end());
      if (const std::string_view tag = twice(names); !tag.empty())
        throw std::runtime_error("duplicate tag " + std::string(tag) + " in block " +
                                 std::string(block.name));
    }
  } catch (const std::exception& e) {
    document.error = e.what();
    if (document.error.empty()) document.error = "gemmi refused the text";
    document.blocks.clear();
  }
}

std::string_view cif_text(std::string_view value) {
  if (value.empty()) return value;
  if (value.front() == ';') {
    // ";" line end, the text, line end ";".
    std::string_view inner = value.substr(1);
    if (!inner.empty() && inner.back() == ';') inner.remove_suffix(1);
    if (inner.substr(0, 2) == "\r\n") {
      inner.remove_prefix(2);
    } else if (inner.substr(0, 1) == "\n") {
      inner.remove_prefix(1);
    }
    if (inner.size() >= 2 && inner.substr(inner.size() - 2) == "\r\n") {
      inner.remove_suffix(2);
    } else if (!inner.empty() && inner.back() == '\n') {
      inner.remove_suffix(1);
    }
    return inner;
  }
  if (value == "?" || value == ".") return {};
  if (value.front() == '\'' || value.front() == '"') return value.substr(1, value.size() - 2);
  return value;
}

namespace {

std::vector<gemmi::Op> sorted_ops(const gemmi::GroupOps& ops) { return ops.all_ops_sorted(); }

}  // namespace

namespace {

// What gemmi's tables say of a Hall symbol, number and setting name, and the listing of the
// operations last found right for them: the tables' work is done once for each.
struct KnownSymmetry {
  std::string problem;  // of the number or the name
  std::vector<gemmi::Op> operations;
  std::vector<std::string> listed;  // a listing found to be the operations
};

KnownSymmetry look_up(const std::string& hall, const std::string& number,
                      const std::string& setting_name) {
  KnownSymmetry known;
  const gemmi::GroupOps group = gemmi::symops_from_hall(hall.c_str());
  known.operations = sorted_ops(group);
  const gemmi::SpaceGroup* by_ops = gemmi::find_spacegroup_by_ops(group);
  const gemmi::SpaceGroup* by_name = gemmi::find_spacegroup_by_name(setting_name);
  if (by_ops != nullptr && std::to_string(by_ops->number) != number) {
    known.problem = "_symmetry_Int_Tables_number " + number + " for a group gemmi numbers " +
                    std::to_string(by_ops->number);
  } else if (by_name == nullptr) {
    known.problem = "gemmi knows no setting '" + setting_name + "'";
  } else if (sorted_ops(by_name->operations()) != known.operations) {
    known.problem =
        "the setting '" + setting_name + "' is not the group of the Hall symbol '" + hall + "'";
  }
  return known;
}

}  // namespace

std::string symmetry_problem(const std::string& hall, const std::vector<std::string>& operations,
                             const std::string& number, const std::string& setting_name) {
  static std::map<std::string, KnownSymmetry> known_symmetries;
  try {
    const std::string key = hall + '\n' + number + '\n' + setting_name;
    auto found = known_symmetries.find(key);
    if (found == known_symmetries.end()) {
      found = known_symmetries.emplace(key, look_up(hall, number, setting_name)).first;
    }
    KnownSymmetry& known = found->second;
    if (!known.problem.empty()) return known.problem;
    if (operations.empty() || operations.front() != "x,y,z")
      return "the first operation is not x,y,z";
    if (operations == known.listed) return {};
    std::vector<gemmi::Op> listed;
    for (const std::string& text : operations) listed.push_back(gemmi::parse_triplet(text).wrap());
    std::sort(listed.begin(), listed.end());
    if (listed != known.operations) {
      return "the operations listed are not those of the Hall symbol '" + hall + "' (" +
             std::to_string(listed.size()) + " listed, " + std::to_string(known.operations.size()) +
             " in the group)";
    }
    known.listed = operations;
  } catch (const std::exception& e) {
    return std::string("gemmi cannot read the symmetry: ") + e.what();
  }
  return {};
}

double atomic_weight_of(const std::string& symbol) {
  // Elements gemmi weighs otherwise or not at all: tritium; rutherfordium and lawrencium under
  // their old symbols; technetium by its longest-lived isotope, 97, as the 2021 table brackets it.
  if (symbol == "T") return 3.0160;
  if (symbol == "Tc") return 97;
  const std::string name = symbol == "Ku" ? "Rf" : symbol == "Lw" ? "Lr" : symbol;
  return gemmi::Element(name.c_str()).weight();
}

}  // namespace refcif::fuzz

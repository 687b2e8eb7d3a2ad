// Writes a large "multiple REF" file to stdout: realistic blocks of a title, a formula, six cell
// numbers, a space group and MIN to MAX atom lines, one blank line between blocks.
//
//   generate BLOCKS [MIN_ATOMS MAX_ATOMS [SEED]]      (defaults 10 100 1)
//
// The output depends on the arguments only: the generator has its own random numbers, so the
// same arguments give the same bytes with every compiler and library. The counts of blocks and
// atom lines go to standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// splitmix64: small, fast and fully specified.
struct Random {
  // Any starting value will do, zero included, because next() adds its constant before it mixes.
  std::uint64_t state;
  // The state moves by a fixed odd step, so it runs through all 2^64 values before it repeats; the
  // shifts and multiplications scramble a copy and leave the state alone. Unsigned wrap-around is
  // part of the method.
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  std::uint32_t below(std::uint32_t n) {
    // Scales the upper 32 bits of a draw to the range without a division: for n = 10, an upper
    // half of 0x80000000 gives 5. The product of two 32-bit values fits in 64 bits.
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }
  // Uniform in [low, high].
  int between(int low, int high) {
    // Both ends are included: between(1, 3) adds 0, 1 or 2 to 1. The caller must keep high at or
    // above low.
    return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
  }
  // Takes one draw whatever the percentage, so changing a percentage does not by itself shift the
  // draws that follow.
  bool chance(int percent) { return below(100) < static_cast<std::uint32_t>(percent); }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&list)[N]) {
    // N comes from the array type, so a list can grow without a change here, but a new length
    // alters the output for a given seed. An entry listed twice is picked twice as often.
    return list[below(N)];
  }
};

// Collects the output in one block of memory and hands it to stdout when full. Positions inside
// the block are plain offsets, valid until the next flush, which is what the alignment functions
// have to respect.
class Output {
 public:
  Output() { buffer_ = static_cast<char*>(std::malloc(CAPACITY)); }
  ~Output() {
    flush();
    std::free(buffer_);
  }
  void text(std::string_view s) {
    // The text is copied whole and not split over two flushes, so a single piece must not be
    // longer than CAPACITY.
    if (used_ + s.size() > CAPACITY) flush();
    std::memcpy(buffer_ + used_, s.data(), s.size());
    used_ += s.size();
  }
  void ch(char c) {
    if (used_ == CAPACITY) flush();
    buffer_[used_++] = c;
  }
  void line_end() { ch('\n'); }
  void integer(long long v) {
    // A 64-bit value has at most 20 decimal digits; the sign does not go through this array.
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    // The negation is done in unsigned arithmetic, since the most negative long long has no
    // positive counterpart in its own type.
    unsigned long long u =
        negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // The digits come out last first and are written in reverse. The test stands at the end so
    // that 0 still yields one digit.
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) ch('-');
    while (n > 0) ch(digits[--n]);
  }
  // scaled / 10^decimals with exactly `decimals` decimals ("0.30478", "-0.0123", "5.6402").
  void fixed(long long scaled, int decimals) {
    // For scaled = -123 and decimals = 4 the power is 10000: the sign goes out first, then 0, the
    // point, and the digits 0, 1, 2, 3, giving "-0.0123".
    long long power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    // The sign is written apart because the whole part of a small negative number is 0, which
    // would lose it.
    if (scaled < 0) {
      ch('-');
      scaled = -scaled;
    }
    integer(scaled / power);
    if (decimals == 0) return;
    ch('.');
    long long fraction = scaled % power;
    // Starts at the highest decimal place so that zeros right after the point are kept.
    for (long long p = power / 10; p > 0; p /= 10) {
      ch(static_cast<char>('0' + fraction / p));
      fraction %= p;
    }
  }
  // The same number right-justified in `width` columns (for the column-aligned style).
  void fixed_width(long long scaled, int decimals, int width) {
    char tmp[40];
    // This offset must survive the call to fixed(), so the caller reserves room with mark() at the
    // start of the line; a flush in between would make the length below meaningless.
    const std::size_t mark = used_;
    fixed(scaled, decimals);
    const std::size_t len = used_ - mark;
    // A number that already fills the width stays as it is and is not cut. The second test keeps
    // the copy inside tmp.
    if (static_cast<int>(len) < width && len < sizeof tmp) {
      std::memcpy(tmp, buffer_ + mark, len);
      // Steps back over the number and writes it again after the blanks. It goes through tmp
      // because the old and new places can overlap: "0.25000" in 9 columns moves right by two.
      used_ = mark;
      for (int i = static_cast<int>(len); i < width; ++i) ch(' ');
      text({tmp, len});
    }
  }
  // Blanks up to `width` columns after `start`, a position that `mark` returned.
  void pad_to(std::size_t start, std::size_t width) {
    while (used_ - start < width) ch(' ');
  }
  // Call this before a line that is aligned. It returns the offset that pad_to() measures from,
  // and the line must then stay within the 512 bytes reserved.
  std::size_t mark() {
    if (used_ + 512 > CAPACITY) flush();  // a line never straddles a flush while it is aligned
    return used_;
  }
  void flush() {
    // A short count from fwrite means an error, and the program ends with status 1. std::exit does
    // not destroy main's local Output, so the failed bytes are not flushed again.
    if (used_ > 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) {
      std::perror("generate: write");
      std::exit(1);
    }
    // From here on, offsets returned by mark() before the flush no longer mean anything.
    used_ = 0;
  }

 private:
  static constexpr std::size_t CAPACITY = 1 << 20;
  char* buffer_;
  std::size_t used_ = 0;
};

constexpr std::string_view NAMES[] = {
    "Forsterite", "Fayalite",     "Pyrope",    "Grossular",    "Almandine",      "Spinel",
    "Magnetite",  "Hematite",     "Corundum",  "Rutile",       "Anatase",        "Brookite",
    "Perovskite", "Ilmenite",     "Calcite",   "Aragonite",    "Dolomite",       "Magnesite",
    "Quartz",     "Cristobalite", "Tridymite", "Coesite",      "Stishovite",     "Zircon",
    "Titanite",   "Apatite",      "Monazite",  "Xenotime",     "Barite",         "Celestine",
    "Anhydrite",  "Gypsum",       "Fluorite",  "Halite",       "Sylvite",        "Galena",
    "Sphalerite", "Wurtzite",     "Pyrite",    "Marcasite",    "Chalcopyrite",   "Cinnabar",
    "Enstatite",  "Diopside",     "Jadeite",   "Wollastonite", "Albite",         "Anorthite",
    "Orthoclase", "Microcline",   "Nepheline", "Leucite",      "Sodalite",       "Cordierite",
    "Beryl",      "Tourmaline",   "Kyanite",   "Sillimanite",  "Andalusite",     "Mullite",
    "Synthetic",  "Compound",     "Phase",     "Sample",       "Solid solution", "Hydrate",
};

constexpr std::string_view CATIONS[] = {
    "Li", "Na", "K",  "Rb", "Cs", "Be", "Mg", "Ca", "Sr", "Ba", "Al", "Ga", "In", "Ti",
    "Zr", "Hf", "V",  "Nb", "Ta", "Cr", "Mo", "W",  "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Cd", "Y",  "La", "Ce", "Nd", "Sm", "Gd", "Pb", "Bi", "Sn", "Sb", "Ag", "Sc", "U",
};
// V, Mo and W are cations above as well, so one formula can carry the same symbol in two fields.
constexpr std::string_view FRAMEWORK[] = {"Si", "P", "B", "C", "As", "Ge", "S", "V", "Mo", "W"};
// The repeated entries are weights: O comes up in 4 of 11 picks.
constexpr std::string_view ANIONS[] = {"O", "O", "O", "O", "F", "Cl", "S", "Se", "N", "Br", "I"};

// The values index SYSTEM_NAMES, so the two must keep the same order.
enum System { CUBIC, TETRAGONAL, TRIGONAL, HEXAGONAL, ORTHORHOMBIC, MONOCLINIC, TRICLINIC };

constexpr std::string_view SYSTEM_NAMES[] = {"cubic",        "tetragonal", "trigonal", "hexagonal",
                                             "orthorhombic", "monoclinic", "triclinic"};

constexpr std::string_view CUBIC_GROUPS[] = {"F m -3 m", "P m -3 m", "F d -3 m", "I a -3 d",
                                             "P a -3",   "I m -3 m", "F -4 3 m", "P 21 3"};
constexpr std::string_view TETRAGONAL_GROUPS[] = {"P 42/m n m", "I 41/a m d", "I 4/m m m",
                                                  "P 4/n b m",  "I -4 2 d",   "P 4/m",
                                                  "I 41/a",     "P 4/m c c"};
constexpr std::string_view TRIGONAL_GROUPS[] = {"R -3 c", "R -3 m",   "P 32 2 1", "P -3 m 1",
                                                "R 3 c",  "P 31 2 1", "R -3",     "P -3 1 c"};
constexpr std::string_view HEXAGONAL_GROUPS[] = {"P 63/m m c", "P 63 m c",  "P 6/m m m",
                                                 "P 63/m",     "P -6 2 m",  "P 63 2 2",
                                                 "P 6/m c c",  "P 63/m c m"};
constexpr std::string_view ORTHORHOMBIC_GROUPS[] = {"P n m a", "P b c a",    "C m c m", "P b n m",
                                                    "F d d d", "P 21 21 21", "C m c a", "I m m a"};
constexpr std::string_view MONOCLINIC_GROUPS[] = {"P 21/c", "C 2/c", "P 21/m", "C 2/m",
                                                  "P 2/c",  "C c",   "P 21/n", "I 2/a"};
constexpr std::string_view TRICLINIC_GROUPS[] = {"P -1", "P 1", "C -1", "I -1"};

constexpr std::string_view EXTRAS[] = {
    "room temperature",
    "T = 293 K",
    "T = 120 K",
    "T = 100 K, single crystal X-ray data",
    "neutron powder data",
    "synchrotron powder data, Rietveld refinement",
    "high-pressure phase",
    "p = 5.2 GPa",
    "origin choice 2",
    "hexagonal axes",
    "natural sample",
    "synthetic crystal grown from flux",
    "refined with anisotropic displacement parameters",
    "disordered model",
    "ordered model",
    "low-temperature form",
    "high-temperature form, T = 1173 K",
};

// Each phrase begins with a blank and ends with a semicolon, so that any number of them can be
// appended to a title in any order.
constexpr std::string_view LONG_PHRASES[] = {
    " Structure determined from single-crystal X-ray diffraction data collected on a four-circle"
    " diffractometer with Mo K-alpha radiation;",
    " hydrogen atoms located in difference Fourier maps and refined isotropically;",
    " the site occupancies were refined under the constraint of full occupation of each site,"
    " giving the composition stated above;",
    " see the deposited data for the anisotropic displacement parameters and structure factors;",
    " the sample was annealed for 72 h before the measurement and quenched in water;",
};

// Draws from values listed for the crystal system, without regard to the space group of the block.
// The number given to below() must match the length of its array.
int multiplicity(Random& r, System s) {
  static constexpr int CUBIC_M[] = {4, 8, 24, 32, 48, 96, 192};
  static constexpr int TETRA_M[] = {2, 4, 8, 16};
  static constexpr int HEX_M[] = {1, 2, 3, 6, 12, 18, 36};
  static constexpr int ORTHO_M[] = {4, 8, 16};
  static constexpr int MONO_M[] = {2, 4, 8};
  static constexpr int TRI_M[] = {1, 2};
  switch (s) {
    case CUBIC: return CUBIC_M[r.below(7)];
    case TETRAGONAL: return TETRA_M[r.below(4)];
    case TRIGONAL:
    case HEXAGONAL: return HEX_M[r.below(7)];
    case ORTHORHOMBIC: return ORTHO_M[r.below(3)];
    case MONOCLINIC: return MONO_M[r.below(3)];
    case TRICLINIC: return TRI_M[r.below(2)];
  }
  return 1;
}

System pick_system(Random& r) {
  // The limits are cumulative percentages: cubic 10, tetragonal 12, trigonal 10, hexagonal 8,
  // orthorhombic 25, monoclinic 28, and the remaining 7 triclinic.
  const int roll = r.between(1, 100);
  if (roll <= 10) return CUBIC;
  if (roll <= 22) return TETRAGONAL;
  if (roll <= 32) return TRIGONAL;
  if (roll <= 40) return HEXAGONAL;
  if (roll <= 65) return ORTHORHOMBIC;
  if (roll <= 93) return MONOCLINIC;
  return TRICLINIC;
}

std::string_view pick_group(Random& r, System s) {
  switch (s) {
    case CUBIC: return r.pick(CUBIC_GROUPS);
    case TETRAGONAL: return r.pick(TETRAGONAL_GROUPS);
    case TRIGONAL: return r.pick(TRIGONAL_GROUPS);
    case HEXAGONAL: return r.pick(HEXAGONAL_GROUPS);
    case ORTHORHOMBIC: return r.pick(ORTHORHOMBIC_GROUPS);
    case MONOCLINIC: return r.pick(MONOCLINIC_GROUPS);
    case TRICLINIC: return r.pick(TRICLINIC_GROUPS);
  }
  return "P 1";
}

struct Element {
  // Views a literal in the tables above, so an Element owns nothing.
  std::string_view symbol;
  long long count_hundredths;  // 100 for a count of one
};

// A count as a formula writes it: nothing for 1, "2", "0.5", "1.75".
void formula_count(Output& out, long long hundredths) {
  // Picks the shortest exact form: 200 gives "2", 50 becomes 5 with one decimal, "0.5", and 175
  // keeps two, "1.75".
  if (hundredths == 100) return;
  if (hundredths % 100 == 0) {
    out.integer(hundredths / 100);
  } else if (hundredths % 10 == 0) {
    out.fixed(hundredths / 10, 1);
  } else {
    out.fixed(hundredths, 2);
  }
}

// Writes one block and returns its number of atom lines.
long long write_block(Output& out, Random& r, int min_atoms, int max_atoms) {
  // Composition: one to three cations, maybe a framework element, one or two anions.
  Element elements[8];
  // At most six entries are filled: three cations, a framework element, an anion and the extra F.
  // The arrays of eight here and in the atom loop rest on that.
  int count = 0;
  const int cations = r.between(1, 3);
  for (int i = 0; i < cations; ++i) {
    std::string_view symbol = r.pick(CATIONS);
    bool repeated = false;
    // A cation drawn again is dropped, not redrawn, so there may be fewer than asked for, but at
    // least one remains.
    for (int j = 0; j < count; ++j) repeated = repeated || elements[j].symbol == symbol;
    if (repeated) continue;
    // About one count in seven is a multiple of a quarter, from 0.25 to 9.75; the others are
    // whole, from 1 to 6.
    const long long n = r.chance(15) ? r.between(1, 39) * 25 : r.between(1, 6) * 100;
    elements[count++] = {symbol, n};
  }
  // The values in braces are evaluated from left to right, so the symbol is drawn before the count
  // with every compiler. Two function arguments would not give that guarantee.
  if (r.chance(60)) elements[count++] = {r.pick(FRAMEWORK), r.between(1, 4) * 100};
  const std::string_view anion = r.pick(ANIONS);
  elements[count++] = {anion, r.between(1, 24) * 100};
  if (anion == "O" && r.chance(10)) elements[count++] = {"F", r.between(1, 2) * 100};
  // Drawn once here because the title and the formula line must agree on it.
  const bool hydrate = r.chance(6);
  const System system = pick_system(r);

  // Title: a name, the compact formula, the system and a remark; a few long ones.
  out.text(r.pick(NAMES));
  out.ch(' ');
  for (int i = 0; i < count; ++i) {
    out.text(elements[i].symbol);
    formula_count(out, elements[i].count_hundredths);
  }
  if (hydrate) out.text(".nH2O");
  out.text(", ");
  out.text(SYSTEM_NAMES[system]);
  out.text(", ");
  out.text(r.pick(EXTRAS));
  // The long titles hold one to four phrases, and the same phrase may come up more than once.
  if (r.chance(8)) {
    const int phrases = r.between(1, 4);
    for (int i = 0; i < phrases; ++i) out.text(r.pick(LONG_PHRASES));
  }
  out.line_end();

  // Formula line: element fields separated by blanks.
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.ch(' ');
    out.text(elements[i].symbol);
    formula_count(out, elements[i].count_hundredths);
  }
  if (hydrate) {
    out.text(" (H2 O)");
    // Unlike formula_count(), this writes a count of 1 as well, as in "(H2 O)1".
    out.integer(r.between(1, 8));
  }
  out.line_end();

  // Cell: lengths in angstroms with 3 to 5 decimals, angles as the system requires.
  const int ld = r.between(3, 5);
  long long scale = 1;
  for (int i = 0; i < ld; ++i) scale *= 10;
  // Takes limits in tenths of an angstrom and returns units of 1/scale. With three decimals,
  // length(30, 250) is 3000 to 25000 plus 0 to 99, thus 3.000 to 25.099.
  auto length = [&](int low_tenths, int high_tenths) {
    return static_cast<long long>(r.between(low_tenths, high_tenths)) * scale / 10 +
           static_cast<long long>(r.below(static_cast<std::uint32_t>(scale / 10)));
  };
  // b and c start equal to a, so each case below replaces just the lengths that its system leaves
  // free.
  long long a = length(30, 250), b = a, c = a;
  int alpha = 90000, beta = 90000, gamma = 90000;  // thousandths of a degree
  switch (system) {
    case CUBIC: break;
    case TETRAGONAL: c = length(25, 300); break;
    case TRIGONAL:
    case HEXAGONAL:
      c = length(40, 600);
      gamma = 120000;
      break;
    case ORTHORHOMBIC:
      b = length(30, 250);
      c = length(30, 250);
      break;
    case MONOCLINIC:
      b = length(30, 250);
      c = length(30, 250);
      beta = r.between(90500, 125000);
      break;
    case TRICLINIC:
      b = length(30, 250);
      c = length(30, 250);
      alpha = r.between(80000, 110000);
      beta = r.between(80000, 110000);
      gamma = r.between(80000, 110000);
      break;
  }
  const int angle_style = r.between(0, 2);  // "90", "90.0", "90.000"
  auto angle = [&](int thousandths) {
    // The style matters for whole degrees alone: 90000 gives "90", "90.0" or "90.000", while 90500
    // is "90.500" in every style.
    if (thousandths % 1000 == 0 && angle_style == 0) {
      out.integer(thousandths / 1000);
    } else if (thousandths % 1000 == 0 && angle_style == 1) {
      out.fixed(thousandths / 100, 1);
    } else {
      out.fixed(thousandths, 3);
    }
  };
  const bool split_cell = r.chance(3);  // legacy files sometimes break the cell line
  out.fixed(a, ld);
  out.ch(' ');
  out.fixed(b, ld);
  out.ch(' ');
  out.fixed(c, ld);
  // The line end takes the place of the blank between c and alpha, so the six numbers and their
  // order stay the same.
  if (split_cell) {
    out.line_end();
  } else {
    out.ch(' ');
  }
  angle(alpha);
  out.ch(' ');
  angle(beta);
  out.ch(' ');
  angle(gamma);
  out.line_end();

  out.text(pick_group(r, system));
  out.line_end();

  // Atom lines: label, multiplicity, Wyckoff letter, x y z, occupancy, Uiso (or Biso).
  const int atoms = r.between(min_atoms, max_atoms);
  const bool aligned = r.chance(30);
  const int xd = r.between(4, 5);
  const bool biso = r.chance(25);
  // Numbers the atoms of each element field separately, giving labels such as Fe1, Fe2, O1.
  int serial[8] = {};
  static constexpr long long SPECIAL[] = {0, 25000, 50000, 33333, 66667, 12500, 75000};
  for (int i = 0; i < atoms; ++i) {
    // The first atoms go through the elements in order, so each has at least one atom when the
    // block has enough lines; later atoms pick at random.
    const int e = (i < count) ? i : static_cast<int>(r.below(static_cast<std::uint32_t>(count)));
    const std::size_t start = out.mark();
    out.text(elements[e].symbol);
    out.integer(++serial[e]);
    if (aligned) out.pad_to(start, 6);
    out.ch(' ');
    if (aligned) {
      // Drawn before the padding because its size decides the blanks; values up to 192 are
      // right-justified in three columns.
      const int m = multiplicity(r, system);
      if (m < 100) out.ch(' ');
      if (m < 10) out.ch(' ');
      out.integer(m);
    } else {
      out.integer(multiplicity(r, system));
    }
    out.ch(' ');
    out.ch(static_cast<char>('a' + r.below(system == TRICLINIC ? 9 : 12)));
    for (int k = 0; k < 3; ++k) {
      out.ch(' ');
      long long v;  // hundred-thousandths
      if (r.chance(25)) {
        v = SPECIAL[r.below(7)];
      } else {
        v = r.below(100000);
        // A few ordinary coordinates are replaced by one from -0.04999 to 0.
        if (r.chance(4)) v = -static_cast<long long>(r.below(5000));
      }
      // Rounds to four decimals, halves away from zero: 66667 becomes 6667 and -25 becomes -3.
      // Without the separate negative branch, division towards zero would round negative values
      // wrongly.
      if (xd == 4) v = v >= 0 ? (v + 5) / 10 : (v - 5) / 10;
      if (aligned) {
        // Five decimals get nine columns, enough for a sign and one digit before the point with a
        // blank to spare.
        out.fixed_width(v, xd, xd + 4);
      } else if (v == 0 && r.chance(50)) {
        out.ch('0');
      } else {
        out.fixed(v, xd);
      }
    }
    out.ch(' ');
    if (r.chance(85)) {
      out.text(aligned ? "1.000" : "1");
    } else {
      out.fixed(r.between(50, 999), 3);
    }
    out.ch(' ');
    // The choice holds for the whole block: 0.20 to 3.50 with two decimals, or 0.0030 to 0.0400
    // with four.
    if (biso) {
      out.fixed(r.between(20, 350), 2);
    } else {
      out.fixed(r.between(30, 400), 4);
    }
    out.line_end();
  }
  return atoms;
}

int argument(char** argv, int argc, int index, int fallback) {
  if (index >= argc) return fallback;
  char* end = nullptr;
  const long v = std::strtol(argv[index], &end, 10);
  // Rejects text without digits, trailing characters as in "10x", and negative numbers. The upper
  // limit fits a 32-bit int and also catches overflow, for which strtol returns the largest long.
  if (end == argv[index] || *end != '\0' || v < 0 || v > 2000000000) {
    std::fprintf(stderr, "generate: bad number '%s'\n", argv[index]);
    std::exit(2);
  }
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: generate BLOCKS [MIN_ATOMS MAX_ATOMS [SEED]] > FILE.ref\n");
    return 2;
  }
  const long long blocks = argument(argv, argc, 1, 0);
  const int min_atoms = argument(argv, argc, 2, 10);
  const int max_atoms = argument(argv, argc, 3, 100);
  const int seed = argument(argv, argc, 4, 1);
  // between() needs this order. A MIN_ATOMS above 100 given alone ends here too, since MAX_ATOMS
  // then defaults to 100.
  if (max_atoms < min_atoms) {
    std::fprintf(stderr, "generate: MAX_ATOMS below MIN_ATOMS\n");
    return 2;
  }
  Random r{0x5EEDull * 1000003ull + static_cast<std::uint64_t>(seed)};
  Output out;
  long long atom_lines = 0;
  for (long long i = 0; i < blocks; ++i) {
    if (i > 0) out.line_end();
    atom_lines += write_block(out, r, min_atoms, max_atoms);
  }
  // Moves the last bytes to stdio before the fflush below, so that a late write error still
  // reaches the exit status. The destructor then finds an empty buffer.
  out.flush();
  if (std::fflush(stdout) != 0) {
    std::perror("generate: write");
    return 1;
  }
  std::fprintf(stderr, "generate: blocks=%lld atom_lines=%lld\n", blocks, atom_lines);
  return 0;
}

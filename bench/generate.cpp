// Writes a large "multiple REF" file to stdout: realistic blocks of a title, a formula, six cell
// numbers, a space group and MIN to MAX atom lines, one blank line between blocks.
//
//   generate BLOCKS [MIN_ATOMS MAX_ATOMS [SEED]]      (defaults 10 100 1)
//
// The output depends on the arguments only: the generator has its own random numbers, so the
// same arguments give the same bytes with every compiler and library. The counts of blocks and
// atom lines go to standard error.
//
// Each site is drawn in its block's space group, whose operations come from gemmi's header-only
// tables: a quarter of the sites lie on a special position (a point that some operation leaves
// where it is), the others anywhere; each gets the multiplicity its written x, y, z give under
// the group, as refcif --explicit counts it, and a letter ranked by that multiplicity. Every atom
// of the cell keeps 0.6 A from every other, and the formula line is the sites' content of the
// cell over a whole Z, so that --explicit finds what it finds in real structures. Built with
// g++ alone: `g++ -O2 -std=c++17 -o generate generate.cpp` (gemmi-dev's headers).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gemmi/symmetry.hpp>
#include <string_view>
#include <vector>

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

// --- sites in a space group --------------------------------------------------------------
// An operation x -> R x + t, with t in 1/DEN of a cell edge, as gemmi gives it.
struct Operation {
  int rotation[3][3];
  int translation[3];
};

// What the sites of one space group are drawn from.
struct GroupSites {
  std::vector<Operation> operations;  // centring included
  // Operations, moved by a lattice vector where needed, that leave the points of a line, a plane
  // or one point where they are: a site on a special position is the mean of a point's images
  // under one of them, which that operation keeps in place.
  std::vector<Operation> fixing;
  std::vector<int> orders;                  // of each fixing operation
  std::vector<int> special_multiplicities;  // each one once, ascending
};

constexpr int DEN = gemmi::Op::DEN;

Operation times(const Operation& a, const Operation& b) {  // a after b
  Operation c{};
  for (int i = 0; i < 3; ++i) {
    c.translation[i] = a.translation[i];
    for (int j = 0; j < 3; ++j) {
      c.translation[i] += a.rotation[i][j] * b.translation[j];
      for (int k = 0; k < 3; ++k) c.rotation[i][j] += a.rotation[i][k] * b.rotation[k][j];
    }
  }
  return c;
}

bool is_identity_rotation(const Operation& op) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (op.rotation[i][j] != (i == j ? 1 : 0)) return false;
  return true;
}

// The metric of the cell: G[i][j] is the dot product of edges i and j.
struct Metric {
  double g[3][3];
};

Metric metric_of(double a, double b, double c, double alpha, double beta, double gamma) {
  const double radian = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(alpha * radian), cb = std::cos(beta * radian);
  const double cg = std::cos(gamma * radian);
  return {{{a * a, a * b * cg, a * c * cb},
           {a * b * cg, b * b, b * c * ca},
           {a * c * cb, b * c * ca, c * c}}};
}

void apply(const Operation& op, const double (&p)[3], double (&image)[3]) {
  for (int i = 0; i < 3; ++i) {
    image[i] = static_cast<double>(op.translation[i]) / DEN;
    for (int j = 0; j < 3; ++j) image[i] += op.rotation[i][j] * p[j];
  }
}

// How many operations keep p in place, counting an image that lies closer than `distances[k]`
// (in the cell's length unit) to p, modulo the lattice, as p itself: one count per distance.
void keeping(const GroupSites& group, const Metric& m, const double (&p)[3],
             const double (&distances)[3], int (&counts)[3]) {
  for (int& count : counts) count = 0;
  for (const Operation& op : group.operations) {
    double image[3], d[3];
    apply(op, p, image);
    for (int i = 0; i < 3; ++i) d[i] = image[i] - p[i] - std::nearbyint(image[i] - p[i]);
    double squared = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) squared += d[i] * m.g[i][j] * d[j];
    for (int k = 0; k < 3; ++k) counts[k] += squared < distances[k] * distances[k] ? 1 : 0;
  }
}

// The number of distinct positions the group makes of p, as refcif --explicit counts it: the
// group's order over the number of operations that keep p in place, images closer than 0.05
// being one position. 0 for a point near enough to some symmetry element that the count would
// change with that distance (0.025 or 0.1 giving another): the generator draws another point,
// so that no site lies where two ways of counting might disagree.
int orbit_size(const GroupSites& group, const Metric& m, const double (&p)[3]) {
  int kept[3];
  keeping(group, m, p, {0.05, 0.025, 0.1}, kept);
  const int order = static_cast<int>(group.operations.size());
  if (kept[0] != kept[1] || kept[0] != kept[2]) return 0;
  return order % kept[0] == 0 ? order / kept[0] : 0;
}

double into_cell(double x) { return x - std::floor(x); }

// A point that `fixing` (of order n) keeps in place: the mean of a point's n images.
void special_point(const Operation& fixing, int n, Random& r, double (&p)[3]) {
  double image[3];
  for (double& x : p) x = static_cast<double>(r.below(1000000)) / 1e6;
  double sum[3] = {p[0], p[1], p[2]};
  double at[3] = {p[0], p[1], p[2]};
  for (int k = 1; k < n; ++k) {
    apply(fixing, at, image);
    for (int i = 0; i < 3; ++i) {
      at[i] = image[i];
      sum[i] += image[i];
    }
  }
  for (int i = 0; i < 3; ++i) p[i] = into_cell(sum[i] / n);
}

GroupSites group_sites(std::string_view symbol) {
  Random r{0x51735ull};  // the group's own draws, apart from the blocks' stream
  const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(std::string(symbol));
  if (group == nullptr) {
    std::fprintf(stderr, "generate: no space group '%.*s'\n", static_cast<int>(symbol.size()),
                 symbol.data());
    std::exit(1);
  }
  GroupSites sites;
  for (const gemmi::Op& op : group->operations()) {
    Operation o{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) o.rotation[i][j] = op.rot[i][j] / DEN;
      o.translation[i] = op.tran[i];
    }
    sites.operations.push_back(o);
  }
  for (const Operation& op : sites.operations) {
    if (is_identity_rotation(op)) continue;
    // The operation's order n; it keeps some point in place when its n-th power, with the
    // operation moved by a lattice vector s, is the identity (a screw axis or a glide never is).
    for (int s = 0; s < 27; ++s) {
      Operation moved = op;
      moved.translation[0] -= (s % 3 - 1) * DEN;
      moved.translation[1] -= (s / 3 % 3 - 1) * DEN;
      moved.translation[2] -= (s / 9 - 1) * DEN;
      Operation power = moved;
      int n = 1;
      while (!is_identity_rotation(power) && n < 12) {
        power = times(moved, power);
        ++n;
      }
      if (power.translation[0] != 0 || power.translation[1] != 0 || power.translation[2] != 0)
        continue;
      sites.fixing.push_back(moved);
      sites.orders.push_back(n);
    }
  }
  // The multiplicity of a point anywhere on each fixing operation's line, plane or point, in a
  // cube of edge 10 (the letters only rank them).
  const Metric cube = metric_of(10, 10, 10, 90, 90, 90);
  for (std::size_t k = 0; k < sites.fixing.size(); ++k) {
    double p[3];
    int m = 0;
    while (m == 0) {
      special_point(sites.fixing[k], sites.orders[k], r, p);
      m = orbit_size(sites, cube, p);
    }
    sites.special_multiplicities.push_back(m);
  }
  std::vector<int>& m = sites.special_multiplicities;
  std::sort(m.begin(), m.end());
  m.erase(std::unique(m.begin(), m.end()), m.end());
  return sites;
}

// Each group's sites, worked out when a block first names it.
const GroupSites& sites_of(std::string_view symbol) {
  static std::vector<std::pair<std::string_view, GroupSites>> known;
  for (const auto& entry : known)
    if (entry.first == symbol) return entry.second;
  known.emplace_back(symbol, group_sites(symbol));
  return known.back().second;
}

// The letter of a site of multiplicity m: ranked among the group's special multiplicities, so
// that a lower multiplicity gets an earlier letter and the general position the last.
char site_letter(const GroupSites& sites, int m) {
  int rank = 0;
  for (const int special : sites.special_multiplicities) rank += special < m ? 1 : 0;
  return static_cast<char>('a' + std::min(rank, 25));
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
  std::string_view symbol;
  long long count_thousandths = 0;  // per formula unit, from the sites; 1000 for a count of one
};

// A count as a formula writes it: nothing for 1, "2", "0.5", "1.75", "0.125".
void formula_count(Output& out, long long thousandths) {
  if (thousandths == 1000) return;
  if (thousandths % 1000 == 0) {
    out.integer(thousandths / 1000);
  } else if (thousandths % 100 == 0) {
    out.fixed(thousandths / 100, 1);
  } else if (thousandths % 10 == 0) {
    out.fixed(thousandths / 10, 2);
  } else {
    out.fixed(thousandths, 3);
  }
}

long long gcd(long long a, long long b) {
  while (b != 0) {
    const long long t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Closer than this (in Angstrom) no two atoms of a block lie, after the operations of its group
// and the lattice translations: refcif --explicit warns below 0.5, and the written coordinates
// are rounded. Images of one site closer than SAME_SITE are one atom (its multiplicity counts
// them once).
constexpr double NEAREST = 0.6;
constexpr double SAME_SITE = 0.025;
// Sites of a block past this many are placed with no regard to the others: holding each against
// every one before would take hours for the memory case's block of 2,000,000 atom lines, which
// is converted without --explicit.
constexpr int APART_SITES = 1000;

// The fractional differences along each axis beyond which two points lie further apart than
// NEAREST: NEAREST times the reciprocal edge (as refcif's `reach`).
struct Reach {
  double axis[3];
};

Reach reach_of(const Metric& m) {
  const double(&g)[3][3] = m.g;
  const double cofactor[3] = {g[1][1] * g[2][2] - g[1][2] * g[2][1],
                              g[0][0] * g[2][2] - g[0][2] * g[2][0],
                              g[0][0] * g[1][1] - g[0][1] * g[1][0]};
  const double determinant = g[0][0] * cofactor[0] -
                             g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                             g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  Reach r;
  for (int i = 0; i < 3; ++i) r.axis[i] = NEAREST * std::sqrt(cofactor[i] / determinant);
  return r;
}

// The squared distance from p to q modulo the lattice, each coordinate's difference taken to the
// nearest whole cell as refcif's contact check takes it; a very large value where one axis is
// already out of reach. Each edge is more than twice NEAREST across, so no other lattice vector
// brings the two points within NEAREST.
double squared_apart(const Metric& m, const Reach& reach, const double (&p)[3],
                     const double (&q)[3]) {
  double d[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = q[i] - p[i] - std::nearbyint(q[i] - p[i]);
    if (std::fabs(d[i]) > reach.axis[i]) return 1e30;
  }
  double squared = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) squared += d[i] * m.g[i][j] * d[j];
  return squared;
}

// The sites placed so far, in bins by x and y so that a point is held against the few that
// lie near it: a bin is at least `reach` wide, so that every site within NEAREST of a point lies
// in the point's bin or a neighbour.
class Placed {
 public:
  Placed(const Reach& reach) {
    for (int i = 0; i < 2; ++i) {
      const int fit = static_cast<int>(1.0 / reach.axis[i]);
      bins_[i] = fit < 3 ? 1 : std::min(fit, 32);
    }
    first_.assign(static_cast<std::size_t>(bins_[0] * bins_[1]), -1);
  }
  void add(const double (&p)[3]) {
    const int bin = bin_of(0, p[0]) * bins_[1] + bin_of(1, p[1]);
    points_.push_back({p[0], p[1], p[2]});
    next_.push_back(first_[static_cast<std::size_t>(bin)]);
    first_[static_cast<std::size_t>(bin)] = static_cast<int>(points_.size()) - 1;
  }
  // Whether a placed site lies within NEAREST of `image`.
  bool near(const Metric& m, const Reach& reach, const double (&image)[3]) const {
    const int bx = bin_of(0, image[0]);
    const int by = bin_of(1, image[1]);
    const int wide_x = bins_[0] == 1 ? 0 : 1;
    const int wide_y = bins_[1] == 1 ? 0 : 1;
    for (int dx = -wide_x; dx <= wide_x; ++dx) {
      const int x = (bx + dx + bins_[0]) % bins_[0];
      for (int dy = -wide_y; dy <= wide_y; ++dy) {
        const int y = (by + dy + bins_[1]) % bins_[1];
        for (int k = first_[static_cast<std::size_t>(x * bins_[1] + y)]; k >= 0;
             k = next_[static_cast<std::size_t>(k)]) {
          const std::array<double, 3>& site = points_[static_cast<std::size_t>(k)];
          const double q[3] = {site[0], site[1], site[2]};
          if (squared_apart(m, reach, q, image) < NEAREST * NEAREST) return true;
        }
      }
    }
    return false;
  }

 private:
  int bin_of(int axis, double x) const {
    const int bin = static_cast<int>(into_cell(x) * bins_[axis]);
    return std::min(std::max(bin, 0), bins_[axis] - 1);
  }
  int bins_[2] = {1, 1};
  std::vector<int> first_;
  std::vector<int> next_;
  std::vector<std::array<double, 3>> points_;
};

// Whether the atoms of a site at p keep NEAREST from each other (or are one, closer than
// SAME_SITE) and from every atom of the sites already placed: p's image under each operation
// against p and against each placed site, as the contact check compares them.
bool keeps_apart(const GroupSites& group, const Metric& m, const Reach& reach, const double (&p)[3],
                 const Placed& placed) {
  for (const Operation& op : group.operations) {
    double image[3];
    apply(op, p, image);
    const double own = squared_apart(m, reach, p, image);
    if (own >= SAME_SITE * SAME_SITE && own < NEAREST * NEAREST) return false;
    if (placed.near(m, reach, image)) return false;
  }
  return true;
}

struct Site {
  int element = 0;
  long long v[3] = {};  // x, y, z in 1/unit of an edge
  int multiplicity = 0;
  int occupancy = 1000;  // thousandths
};

// Writes one block and returns its number of atom lines.
long long write_block(Output& out, Random& r, int min_atoms, int max_atoms) {
  // Composition: one to three cations, maybe a framework element, one or two anions; their counts
  // come from the sites.
  Element elements[8];
  int count = 0;
  const int cations = r.between(1, 3);
  for (int i = 0; i < cations; ++i) {
    std::string_view symbol = r.pick(CATIONS);
    bool repeated = false;
    for (int j = 0; j < count; ++j) repeated = repeated || elements[j].symbol == symbol;
    if (repeated) continue;
    elements[count++].symbol = symbol;
  }
  if (r.chance(60)) {
    const std::string_view symbol = r.pick(FRAMEWORK);
    bool repeated = false;
    for (int j = 0; j < count; ++j) repeated = repeated || elements[j].symbol == symbol;
    if (!repeated) elements[count++].symbol = symbol;
  }
  const std::string_view anion = r.pick(ANIONS);
  bool anion_repeated = false;
  for (int j = 0; j < count; ++j) anion_repeated = anion_repeated || elements[j].symbol == anion;
  if (!anion_repeated) elements[count++].symbol = anion;
  if (anion == "O" && r.chance(10)) elements[count++].symbol = "F";
  const bool hydrate_drawn = r.chance(6);
  const int water = r.between(1, 8);
  const System system = pick_system(r);
  const std::string_view symbol = pick_group(r, system);
  const GroupSites& group = sites_of(symbol);
  const int atoms = r.between(min_atoms, max_atoms);

  // Cell: a shape that fits the crystal system, lengths in angstroms with 3 to 5 decimals, scaled
  // to hold the sites' atoms at 10 to 20 cubic angstroms each, as inorganic crystals do, with no
  // edge below 3.5 A; angles as the system requires.
  const int ld = r.between(3, 5);
  long long scale = 1;
  for (int i = 0; i < ld; ++i) scale *= 10;
  double a = r.between(30, 250), b = a, c = a;
  int alpha = 90000, beta = 90000, gamma = 90000;  // thousandths of a degree
  switch (system) {
    case CUBIC: break;
    case TETRAGONAL: c = r.between(25, 300); break;
    case TRIGONAL:
    case HEXAGONAL:
      c = r.between(40, 600);
      gamma = 120000;
      break;
    case ORTHORHOMBIC:
      b = r.between(30, 250);
      c = r.between(30, 250);
      break;
    case MONOCLINIC:
      b = r.between(30, 250);
      c = r.between(30, 250);
      beta = r.between(90500, 125000);
      break;
    case TRICLINIC:
      b = r.between(30, 250);
      c = r.between(30, 250);
      alpha = r.between(80000, 110000);
      beta = r.between(80000, 110000);
      gamma = r.between(80000, 110000);
      break;
  }
  {
    const Metric shape = metric_of(a, b, c, alpha / 1000.0, beta / 1000.0, gamma / 1000.0);
    const double(&g)[3][3] = shape.g;
    const double volume = std::sqrt(g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                                    g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                                    g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]));
    // A quarter of the sites lie on special positions, of half the general multiplicity or less.
    const double atoms_in_cell = atoms * static_cast<double>(group.operations.size()) * 0.85;
    const double wanted = atoms_in_cell * r.between(10, 20);
    // To the millionth, so that a library whose cube root differs in the last bit gives the
    // same lengths.
    double factor = std::round(std::cbrt(wanted / volume) * 1e6) / 1e6;
    factor = std::max(factor, 3.5 / std::min({a, b, c}));
    a *= factor;
    b *= factor;
    c *= factor;
  }
  const auto written_length = [&](double length) {
    return std::llround(length * static_cast<double>(scale)) +
           static_cast<long long>(r.below(static_cast<std::uint32_t>(scale / 1000)));
  };
  const long long la = written_length(a);
  const long long lb =
      system == CUBIC || system == TETRAGONAL || system == TRIGONAL || system == HEXAGONAL
          ? la
          : written_length(b);
  const long long lc = system == CUBIC ? la : written_length(c);

  // Atom sites: label element, x y z, multiplicity, occupancy; each drawn in the block's group
  // and drawn again while it lies too near a symmetry element for its multiplicity to be certain,
  // or too near an atom placed before.
  const Metric metric =
      metric_of(static_cast<double>(la) / scale, static_cast<double>(lb) / scale,
                static_cast<double>(lc) / scale, alpha / 1000.0, beta / 1000.0, gamma / 1000.0);
  const Reach reach = reach_of(metric);
  const int xd = r.between(4, 5);
  const long long unit = xd == 4 ? 10000 : 100000;
  std::vector<Site> sites(static_cast<std::size_t>(atoms));
  Placed placed(reach);
  for (int i = 0; i < atoms; ++i) {
    Site& site = sites[static_cast<std::size_t>(i)];
    site.element = (i < count) ? i : static_cast<int>(r.below(static_cast<std::uint32_t>(count)));
    // The position as written, in 1/unit of an edge (a few general ones just below 0).
    bool special = !group.fixing.empty() && r.chance(25);
    double written[3];
    for (int tries = 0;; ++tries) {
      // A group with few special positions (the centres of P -1) has them all taken soon: the
      // site then goes where there is room.
      if (tries == 20) special = false;
      if (special) {
        const std::size_t k = r.below(static_cast<std::uint32_t>(group.fixing.size()));
        double p[3];
        special_point(group.fixing[k], group.orders[k], r, p);
        for (int j = 0; j < 3; ++j) {
          site.v[j] = std::llround(p[j] * static_cast<double>(unit));
          if (site.v[j] == unit) site.v[j] = 0;
        }
      } else {
        for (long long& x : site.v) {
          x = r.below(static_cast<std::uint32_t>(unit));
          if (r.chance(4))
            x = -static_cast<long long>(r.below(static_cast<std::uint32_t>(unit / 20)));
        }
      }
      for (int j = 0; j < 3; ++j)
        written[j] = static_cast<double>(site.v[j]) / static_cast<double>(unit);
      site.multiplicity = orbit_size(group, metric, written);
      // A block too full to take one more site apart from the others takes it anyway, after
      // many draws: the cells are made large enough that none has been seen to.
      if (site.multiplicity != 0 &&
          (i >= APART_SITES || keeps_apart(group, metric, reach, written, placed) || tries >= 1000))
        break;
    }
    if (i < APART_SITES) placed.add(written);
    if (!r.chance(85)) site.occupancy = r.between(50, 999);
  }

  // The formula: the sites' content of the cell over Z, the largest number that divides every
  // multiplicity, to the thousandth; with water, H left out of the sites as most structures leave
  // it.
  long long z = 0;
  for (const Site& site : sites) z = gcd(z, site.multiplicity);
  for (int e = 0; e < count; ++e) {
    long long content = 0;  // thousandths of atoms in the cell
    for (const Site& site : sites)
      if (site.element == e) content += site.multiplicity * static_cast<long long>(site.occupancy);
    elements[e].count_thousandths = (content + z / 2) / z;
  }
  int oxygen = -1;
  for (int e = 0; e < count; ++e)
    if (elements[e].symbol == "O") oxygen = e;
  const bool hydrate = hydrate_drawn && oxygen >= 0 &&
                       elements[oxygen].count_thousandths % 1000 == 0 &&
                       elements[oxygen].count_thousandths >= (water + 1) * 1000;
  if (hydrate) elements[oxygen].count_thousandths -= water * 1000;

  // Title: a name, the compact formula, the system and a remark; a few long ones.
  out.text(r.pick(NAMES));
  out.ch(' ');
  for (int i = 0; i < count; ++i) {
    out.text(elements[i].symbol);
    formula_count(out, elements[i].count_thousandths);
  }
  if (hydrate) out.text(".nH2O");
  out.text(", ");
  out.text(SYSTEM_NAMES[system]);
  out.text(", ");
  out.text(r.pick(EXTRAS));
  if (r.chance(8)) {
    const int phrases = r.between(1, 4);
    for (int i = 0; i < phrases; ++i) out.text(r.pick(LONG_PHRASES));
  }
  out.line_end();

  // Formula line: element fields separated by blanks.
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.ch(' ');
    out.text(elements[i].symbol);
    formula_count(out, elements[i].count_thousandths);
  }
  if (hydrate) {
    out.text(" (H2 O)");
    out.integer(water);
  }
  out.line_end();

  const int angle_style = r.between(0, 2);  // "90", "90.0", "90.000"
  auto angle = [&](int thousandths) {
    if (thousandths % 1000 == 0 && angle_style == 0) {
      out.integer(thousandths / 1000);
    } else if (thousandths % 1000 == 0 && angle_style == 1) {
      out.fixed(thousandths / 100, 1);
    } else {
      out.fixed(thousandths, 3);
    }
  };
  const bool split_cell = r.chance(3);  // legacy files sometimes break the cell line
  out.fixed(la, ld);
  out.ch(' ');
  out.fixed(lb, ld);
  out.ch(' ');
  out.fixed(lc, ld);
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

  out.text(symbol);
  out.line_end();

  // Atom lines: label, multiplicity, Wyckoff letter, x y z, occupancy, Uiso (or Biso).
  const bool aligned = r.chance(30);
  const bool biso = r.chance(25);
  int serial[8] = {};
  for (const Site& site : sites) {
    const std::size_t start = out.mark();
    out.text(elements[site.element].symbol);
    out.integer(++serial[site.element]);
    if (aligned) out.pad_to(start, 6);
    out.ch(' ');
    const int m = site.multiplicity;
    if (aligned) {
      if (m < 100) out.ch(' ');
      if (m < 10) out.ch(' ');
    }
    out.integer(m);
    out.ch(' ');
    out.ch(site_letter(group, m));
    for (int k = 0; k < 3; ++k) {
      out.ch(' ');
      if (aligned) {
        out.fixed_width(site.v[k], xd, xd + 4);
      } else if (site.v[k] == 0 && r.chance(50)) {
        out.ch('0');
      } else {
        out.fixed(site.v[k], xd);
      }
    }
    out.ch(' ');
    if (site.occupancy == 1000) {
      out.text(aligned ? "1.000" : "1");
    } else {
      out.fixed(site.occupancy, 3);
    }
    out.ch(' ');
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

#include "common/cif_ascii.hpp"

#include <algorithm>
#include <cstring>

#include "common/utf8_text.hpp"

namespace refcif {
namespace {

struct CodeEntry {
  char32_t code_point;
  std::string_view code;
};

// Greek letters are the Latin letter of the same sound or shape after a backslash (theta \q, chi
// \c, psi \y, omega \w), capitals for capitals; final sigma and the symbol forms of theta, phi
// and epsilon take the code of their letter. An accented Latin letter is the accent's code
// before the letter: \` grave, \' acute, \^ circumflex, \~ tilde, \" diaeresis, \= macron,
// \( breve, \. dot above, \< caron, \> double acute, \, cedilla, \; ogonek. The letters with
// codes of their own: \%a ring (a only), \/o \/l \/d barred, \?i dotless i, \&s sharp s. The
// symbols: \% degree, \m micro, +- and -+, -- for the en and em dashes.
// clang-format off
constexpr CodeEntry CODES[] = {
    {0x00B0, "\\%"}, {0x00B1, "+-"}, {0x00B5, "\\m"}, {0x00C0, "\\`A"},  // ° ± µ À
    {0x00C1, "\\'A"}, {0x00C2, "\\^A"}, {0x00C3, "\\~A"}, {0x00C4, "\\\"A"},  // Á Â Ã Ä
    {0x00C5, "\\%A"}, {0x00C7, "\\,C"}, {0x00C8, "\\`E"}, {0x00C9, "\\'E"},  // Å Ç È É
    {0x00CA, "\\^E"}, {0x00CB, "\\\"E"}, {0x00CC, "\\`I"}, {0x00CD, "\\'I"},  // Ê Ë Ì Í
    {0x00CE, "\\^I"}, {0x00CF, "\\\"I"}, {0x00D1, "\\~N"}, {0x00D2, "\\`O"},  // Î Ï Ñ Ò
    {0x00D3, "\\'O"}, {0x00D4, "\\^O"}, {0x00D5, "\\~O"}, {0x00D6, "\\\"O"},  // Ó Ô Õ Ö
    {0x00D8, "\\/O"}, {0x00D9, "\\`U"}, {0x00DA, "\\'U"}, {0x00DB, "\\^U"},  // Ø Ù Ú Û
    {0x00DC, "\\\"U"}, {0x00DD, "\\'Y"}, {0x00DF, "\\&s"}, {0x00E0, "\\`a"},  // Ü Ý ß à
    {0x00E1, "\\'a"}, {0x00E2, "\\^a"}, {0x00E3, "\\~a"}, {0x00E4, "\\\"a"},  // á â ã ä
    {0x00E5, "\\%a"}, {0x00E7, "\\,c"}, {0x00E8, "\\`e"}, {0x00E9, "\\'e"},  // å ç è é
    {0x00EA, "\\^e"}, {0x00EB, "\\\"e"}, {0x00EC, "\\`i"}, {0x00ED, "\\'i"},  // ê ë ì í
    {0x00EE, "\\^i"}, {0x00EF, "\\\"i"}, {0x00F1, "\\~n"}, {0x00F2, "\\`o"},  // î ï ñ ò
    {0x00F3, "\\'o"}, {0x00F4, "\\^o"}, {0x00F5, "\\~o"}, {0x00F6, "\\\"o"},  // ó ô õ ö
    {0x00F8, "\\/o"}, {0x00F9, "\\`u"}, {0x00FA, "\\'u"}, {0x00FB, "\\^u"},  // ø ù ú û
    {0x00FC, "\\\"u"}, {0x00FD, "\\'y"}, {0x00FF, "\\\"y"}, {0x0100, "\\=A"},  // ü ý ÿ Ā
    {0x0101, "\\=a"}, {0x0102, "\\(A"}, {0x0103, "\\(a"}, {0x0104, "\\;A"},  // ā Ă ă Ą
    {0x0105, "\\;a"}, {0x0106, "\\'C"}, {0x0107, "\\'c"}, {0x0108, "\\^C"},  // ą Ć ć Ĉ
    {0x0109, "\\^c"}, {0x010A, "\\.C"}, {0x010B, "\\.c"}, {0x010C, "\\<C"},  // ĉ Ċ ċ Č
    {0x010D, "\\<c"}, {0x010E, "\\<D"}, {0x010F, "\\<d"}, {0x0110, "\\/D"},  // č Ď ď Đ
    {0x0111, "\\/d"}, {0x0112, "\\=E"}, {0x0113, "\\=e"}, {0x0114, "\\(E"},  // đ Ē ē Ĕ
    {0x0115, "\\(e"}, {0x0116, "\\.E"}, {0x0117, "\\.e"}, {0x0118, "\\;E"},  // ĕ Ė ė Ę
    {0x0119, "\\;e"}, {0x011A, "\\<E"}, {0x011B, "\\<e"}, {0x011C, "\\^G"},  // ę Ě ě Ĝ
    {0x011D, "\\^g"}, {0x011E, "\\(G"}, {0x011F, "\\(g"}, {0x0120, "\\.G"},  // ĝ Ğ ğ Ġ
    {0x0121, "\\.g"}, {0x0122, "\\,G"}, {0x0123, "\\,g"}, {0x0124, "\\^H"},  // ġ Ģ ģ Ĥ
    {0x0125, "\\^h"}, {0x0128, "\\~I"}, {0x0129, "\\~i"}, {0x012A, "\\=I"},  // ĥ Ĩ ĩ Ī
    {0x012B, "\\=i"}, {0x012C, "\\(I"}, {0x012D, "\\(i"}, {0x012E, "\\;I"},  // ī Ĭ ĭ Į
    {0x012F, "\\;i"}, {0x0130, "\\.I"}, {0x0131, "\\?i"}, {0x0134, "\\^J"},  // į İ ı Ĵ
    {0x0135, "\\^j"}, {0x0136, "\\,K"}, {0x0137, "\\,k"}, {0x0139, "\\'L"},  // ĵ Ķ ķ Ĺ
    {0x013A, "\\'l"}, {0x013B, "\\,L"}, {0x013C, "\\,l"}, {0x013D, "\\<L"},  // ĺ Ļ ļ Ľ
    {0x013E, "\\<l"}, {0x0141, "\\/L"}, {0x0142, "\\/l"}, {0x0143, "\\'N"},  // ľ Ł ł Ń
    {0x0144, "\\'n"}, {0x0145, "\\,N"}, {0x0146, "\\,n"}, {0x0147, "\\<N"},  // ń Ņ ņ Ň
    {0x0148, "\\<n"}, {0x014C, "\\=O"}, {0x014D, "\\=o"}, {0x014E, "\\(O"},  // ň Ō ō Ŏ
    {0x014F, "\\(o"}, {0x0150, "\\>O"}, {0x0151, "\\>o"}, {0x0154, "\\'R"},  // ŏ Ő ő Ŕ
    {0x0155, "\\'r"}, {0x0156, "\\,R"}, {0x0157, "\\,r"}, {0x0158, "\\<R"},  // ŕ Ŗ ŗ Ř
    {0x0159, "\\<r"}, {0x015A, "\\'S"}, {0x015B, "\\'s"}, {0x015C, "\\^S"},  // ř Ś ś Ŝ
    {0x015D, "\\^s"}, {0x015E, "\\,S"}, {0x015F, "\\,s"}, {0x0160, "\\<S"},  // ŝ Ş ş Š
    {0x0161, "\\<s"}, {0x0162, "\\,T"}, {0x0163, "\\,t"}, {0x0164, "\\<T"},  // š Ţ ţ Ť
    {0x0165, "\\<t"}, {0x0168, "\\~U"}, {0x0169, "\\~u"}, {0x016A, "\\=U"},  // ť Ũ ũ Ū
    {0x016B, "\\=u"}, {0x016C, "\\(U"}, {0x016D, "\\(u"}, {0x0170, "\\>U"},  // ū Ŭ ŭ Ű
    {0x0171, "\\>u"}, {0x0172, "\\;U"}, {0x0173, "\\;u"}, {0x0174, "\\^W"},  // ű Ų ų Ŵ
    {0x0175, "\\^w"}, {0x0176, "\\^Y"}, {0x0177, "\\^y"}, {0x0178, "\\\"Y"},  // ŵ Ŷ ŷ Ÿ
    {0x0179, "\\'Z"}, {0x017A, "\\'z"}, {0x017B, "\\.Z"}, {0x017C, "\\.z"},  // Ź ź Ż ż
    {0x017D, "\\<Z"}, {0x017E, "\\<z"}, {0x0391, "\\A"}, {0x0392, "\\B"},  // Ž ž Α Β
    {0x0393, "\\G"}, {0x0394, "\\D"}, {0x0395, "\\E"}, {0x0396, "\\Z"},  // Γ Δ Ε Ζ
    {0x0397, "\\H"}, {0x0398, "\\Q"}, {0x0399, "\\I"}, {0x039A, "\\K"},  // Η Θ Ι Κ
    {0x039B, "\\L"}, {0x039C, "\\M"}, {0x039D, "\\N"}, {0x039E, "\\X"},  // Λ Μ Ν Ξ
    {0x039F, "\\O"}, {0x03A0, "\\P"}, {0x03A1, "\\R"}, {0x03A3, "\\S"},  // Ο Π Ρ Σ
    {0x03A4, "\\T"}, {0x03A5, "\\U"}, {0x03A6, "\\F"}, {0x03A7, "\\C"},  // Τ Υ Φ Χ
    {0x03A8, "\\Y"}, {0x03A9, "\\W"}, {0x03B1, "\\a"}, {0x03B2, "\\b"},  // Ψ Ω α β
    {0x03B3, "\\g"}, {0x03B4, "\\d"}, {0x03B5, "\\e"}, {0x03B6, "\\z"},  // γ δ ε ζ
    {0x03B7, "\\h"}, {0x03B8, "\\q"}, {0x03B9, "\\i"}, {0x03BA, "\\k"},  // η θ ι κ
    {0x03BB, "\\l"}, {0x03BC, "\\m"}, {0x03BD, "\\n"}, {0x03BE, "\\x"},  // λ μ ν ξ
    {0x03BF, "\\o"}, {0x03C0, "\\p"}, {0x03C1, "\\r"}, {0x03C2, "\\s"},  // ο π ρ ς
    {0x03C3, "\\s"}, {0x03C4, "\\t"}, {0x03C5, "\\u"}, {0x03C6, "\\f"},  // σ τ υ φ
    {0x03C7, "\\c"}, {0x03C8, "\\y"}, {0x03C9, "\\w"}, {0x03D1, "\\q"},  // χ ψ ω ϑ
    {0x03D5, "\\f"}, {0x03F5, "\\e"}, {0x2013, "--"}, {0x2014, "--"},  // ϕ ϵ – —
    {0x212B, "\\%A"}, {0x2213, "-+"},  // Å ∓
};
// clang-format on

constexpr bool codes_ascend() {
  for (std::size_t i = 1; i < std::size(CODES); ++i) {
    if (CODES[i - 1].code_point >= CODES[i].code_point) return false;
  }
  return true;
}
static_assert(codes_ascend(), "the binary search needs ascending code points");

constexpr bool codes_fit() {
  for (const CodeEntry& entry : CODES) {
    if (entry.code.empty() || entry.code.size() > CIF_ASCII_CODE_MAX) return false;
  }
  return true;
}
static_assert(codes_fit());

}  // namespace

std::string_view cif_ascii_code(char32_t code_point) {
  const auto* entry =
      std::lower_bound(std::begin(CODES), std::end(CODES), code_point,
                       [](const CodeEntry& e, char32_t wanted) { return e.code_point < wanted; });
  if (entry == std::end(CODES) || entry->code_point != code_point) return {};
  return entry->code;
}

CifAsciiText to_cif_ascii(std::string_view utf8, char* out) {
  CifAsciiText result;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      out[result.length++] = utf8[i++];
      continue;
    }
    const std::size_t length = well_formed_length(utf8.substr(i));
    const std::string_view code =
        length == 0 ? std::string_view{} : cif_ascii_code(utf8_code_point(utf8.data() + i, length));
    if (code.empty()) {
      out[result.length++] = UNCODED_CHARACTER;
      ++result.uncoded;
    } else {
      std::memcpy(out + result.length, code.data(), code.size());
      result.length += code.size();
    }
    i += length == 0 ? 1 : length;
  }
  return result;
}

}  // namespace refcif

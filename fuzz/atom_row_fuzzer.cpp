// One input line through the text decoder and the atom row writer, whole and in chunks.
//
// Byte 0 picks the coding (bit 0: ASCII with CIF codes) and the chunk sizes (the rest, as a
// seed); the other bytes are the line, a line feed cutting it short as the reader would.
// Checked: the chunks change nothing, neither in the text nor in what is counted or mended, and
// write_line's quick path gives what the chunk-wise path gives;
// no write passes the room each call asks for (the sanitizers see it); the row under an
// eight-column loop header is a well-formed CIF, pure ASCII in ASCII; a line of eight bare
// fields comes back as it stands; and the warning text says what was mended.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/cif_check.hpp"
#include "common/text_decoder.hpp"
#include "fuzz_support.hpp"
#include "rows/atom_row.hpp"

namespace {

using namespace refcif;
using fuzz::check;

// Chunk sizes from 1 to 64, drawn from a small linear congruential sequence.
struct ChunkSizes {
  std::uint32_t state;
  std::size_t next() {
    state = state * 1103515245u + 12345u;
    return 1 + (state >> 16) % 64;
  }
};

struct Decoded {
  std::string text;
  DecodedText result;
};

Decoded decode(std::string_view line, TextCoding coding, ChunkSizes* sizes) {
  TextDecoder decoder;
  decoder.start(choose_reading(line, true), coding);
  Decoded decoded;
  std::vector<char> out;
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t size =
        sizes == nullptr ? line.size() : std::min(sizes->next(), line.size() - start);
    out.resize(TextDecoder::room_for(size));
    decoded.text.append(out.data(), decoder.decode(line.substr(start, size), out.data()));
    start += size;
  }
  out.resize(TextDecoder::room_for(0));
  decoded.text.append(out.data(), decoder.finish(out.data()));
  decoded.result = decoder.result();
  return decoded;
}

struct Row {
  std::string text;
  AtomRowMend mend;
};

Row write_row(std::string_view text, ChunkSizes* sizes) {
  AtomRowWriter writer;
  writer.start();
  Row row;
  std::vector<char> out;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t size =
        sizes == nullptr ? text.size() : std::min(sizes->next(), text.size() - start);
    out.resize(AtomRowWriter::room_for(size));
    row.text.append(out.data(), writer.take(text.substr(start, size), out.data()));
    start += size;
  }
  out.resize(AtomRowWriter::FINISH_ROOM);
  row.text.append(out.data(), writer.finish(out.data()));
  row.mend = writer.mend();
  return row;
}

bool same(const DecodedText& a, const DecodedText& b) {
  return a.control_characters == b.control_characters &&
         a.uncoded_characters == b.uncoded_characters && a.switched == b.switched;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TextCoding coding = (data[0] & 1) != 0 ? TextCoding::cif_ascii : TextCoding::utf8;
  std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  line = line.substr(0, line.find('\n'));

  const Decoded whole = decode(line, coding, nullptr);
  ChunkSizes sizes{data[0]};
  const Decoded chunked = decode(line, coding, &sizes);
  check(chunked.text == whole.text && same(chunked.result, whole.result),
        "the decoded text depends on the chunks");
  check(!whole.result.switched, "a line decoded whole switched its reading");
  check(coding == TextCoding::utf8 ||
            std::none_of(whole.text.begin(), whole.text.end(), [](char c) { return c & 0x80; }),
        "ASCII text holds a byte beyond ASCII");

  const bool blank = whole.text.find_first_not_of(" \t") == std::string::npos;
  if (blank) return 0;  // a blank line ends the block; it is never a row
  const Row row = write_row(whole.text, nullptr);
  const Row chunked_row = write_row(whole.text, &sizes);
  check(chunked_row.text == row.text && chunked_row.mend.field_count == row.mend.field_count &&
            chunked_row.mend.quoted_fields == row.mend.quoted_fields &&
            chunked_row.mend.number_faults == row.mend.number_faults,
        "the row depends on the chunks");
  AtomRowWriter writer;
  std::vector<char> out(AtomRowWriter::room_for(whole.text.size()) + AtomRowWriter::FINISH_ROOM);
  check(std::string_view(out.data(), writer.write_line(whole.text, out.data())) == row.text &&
            writer.mend().field_count == row.mend.field_count &&
            writer.mend().quoted_fields == row.mend.quoted_fields &&
            writer.mend().number_faults == row.mend.number_faults,
        "write_line and take give different rows");
  check(row.text.size() >= ATOM_ROW_MIN_LENGTH, "a row shorter than 80 columns");
  check(row.mend.noted() == !describe(row.mend).view().empty(),
        "the warning text does not match the mend");
  if (!row.mend.mended()) {
    std::string expected = whole.text;
    if (expected.size() < ATOM_ROW_MIN_LENGTH) expected.resize(ATOM_ROW_MIN_LENGTH, ' ');
    check(row.text == expected, "a line of eight bare fields did not come back as it stands");
  }

  const std::string cif =
      "data_x\r\nloop_\r\n_a\r\n_b\r\n_c\r\n_d\r\n_e\r\n_f\r\n_g\r\n_h\r\n" + row.text + "\r\n";
  const CifProblem problem = check_cif(cif, {.ascii_only = coding == TextCoding::cif_ascii});
  if (problem) fuzz::fail("the row is not well-formed CIF: " + std::string(problem.what));
  return 0;
}

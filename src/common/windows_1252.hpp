// Windows-1252, the code page of the Windows machines that many multiple-REF files come from:
// a text that is not well-formed UTF-8 is read in it.
#pragma once

namespace refcif {

// The code point of one byte read as Windows-1252. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) give U+FFFD.
char32_t windows_1252_code_point(unsigned char byte);

}  // namespace refcif

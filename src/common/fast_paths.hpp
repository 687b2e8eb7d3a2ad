// The program's fast paths (the vector byte classes, the runs of short lines, the short
// decimals, the orbit's vector pass and its images on the site, the contact search by pairs,
// the eighth field and the text checks by vector compares, the Fw.d edit in integers) each have
// a plain form beside them that gives the same bytes. REFCIF_PLAIN_PATHS=1 in the environment sends
// every run through the plain forms only, so that the program can be compared with itself.
#pragma once

namespace refcif {

enum class Paths : unsigned char { fast, plain };

// The one setting that every run of the process shares: chosen once at start, before anything is
// converted (by main, from the environment), and read by each path that has a plain form. The
// tests and the fuzz targets choose it between runs; nothing else sets it.
inline Paths chosen_paths = Paths::fast;

inline bool fast_paths() { return chosen_paths == Paths::fast; }

// The choice that the value of REFCIF_PLAIN_PATHS asks for (nullptr when it is not set): "1"
// asks for the plain paths, anything else for the fast ones.
Paths paths_asked(const char* value);

}  // namespace refcif

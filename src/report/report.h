// The first-difference report: where one stream of a program's output first
// departs from the reference's, shown as the expected and the actual line with
// line ends made visible. Standard C++ only, so the browser page builds it too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace primora {

// Empty when expected and actual are equal; otherwise, for the stream named
// stream (such as "stdout"), these lines, each ended by '\n':
//   stdout differs at the 27th byte of line 1 (offset 26 from the start); expected 36 bytes, got 34
//     expected: "Prvociselny rozklad cisla 007 je:\n"
//     actual:   "Prvociselny rozklad cisla 7 je:\n"
//                                          ^
// Lines and the bytes of a line count from 1, the offset from the start of
// the stream from 0. Each line is quoted with its line end escaped as by
// visible(); a line cut short by the end of the output is followed by
// "(end of output)", and long lines are cut around the difference, with
// "..." outside the quotes. The caret marks the first differing byte.
std::string first_difference(std::string_view stream, std::string_view expected, std::string_view actual);

// Bytes as a C string literal would spell them, without the quotes: \n, \r,
// \t, \\, \" and \xNN for every other byte outside printable ASCII.
std::string visible(std::string_view bytes);

// The first max_lines lines of an input, one per output line, each quoted as
// by visible() and cut to about max_width characters, then a line
// "... (N more lines)" when lines were left out. Ends with '\n' unless empty;
// an empty input gives "(empty)\n".
std::string input_excerpt(std::string_view input, int max_lines, std::size_t max_width);

}  // namespace primora

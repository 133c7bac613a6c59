// The one place where the judge turns bytes and numbers into text: names and
// messages that a program or a file controls, escaped for a terminal, a JSON
// string, XML, a CSV field and a POSIX shell; and seconds and memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace primora {

// The length of the well-formed UTF-8 sequence that starts at text[i], or 0.
std::size_t utf8_length(std::string_view text, std::size_t i);

// Text safe to print on a terminal: control bytes, C1 controls, bidi
// controls, backslashes and broken UTF-8 as \n, \t, \e, \\ or \xNN, the
// rest (printable UTF-8 included) as it is. With keep_lines, line ends stay.
std::string printable(std::string_view text, bool keep_lines = false);

// Text as a JSON string, quotes included; broken UTF-8 becomes U+FFFD.
std::string json_string(std::string_view text);
// ["a", "b"].
std::string json_strings(const std::vector<std::string>& texts);

// Text for XML 1.0 content, or with in_attribute for an attribute's value:
// control bytes and broken UTF-8 become U+FFFD, line ends in attributes
// character references.
std::string xml_text(std::string_view text, bool in_attribute);

// A CSV field (RFC 4180), quoted where it needs it, with control bytes other
// than line ends escaped as printable() does. A field that a spreadsheet
// would take for a formula gets a leading apostrophe.
std::string csv_field(std::string_view text);

// A word as a shell reads it back: as it is when it is plain, else between
// single quotes, or as $'...' with \xNN where it holds control bytes.
std::string shell_word(std::string_view word);
// The words joined by spaces, each as shell_word() gives it.
std::string shell_line(const std::vector<std::string>& words);

// Seconds with the given number of decimals: "0.123".
std::string format_seconds(double seconds, int decimals = 3);

// Memory in KiB for people: "640 KiB", "3.2 MiB", "780 MiB", "1.4 GiB".
std::string format_memory(long kib);

}  // namespace primora

// Escaping and number formats, each written once for every output.

#include "judge/output/format.h"

#include <algorithm>
#include <cstdio>

namespace primora {

namespace {

// Whether the UTF-8 sequence of n bytes at text[i] is a C1 control or a
// bidirectional control, which can rearrange or hide what a terminal shows.
bool invisible_control(std::string_view text, std::size_t i, std::size_t n) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (n == 2) return b(0) == 0xC2 && b(1) < 0xA0;  // U+0080 to U+009F
    if (n != 3 || b(0) != 0xE2) return false;
    // Joins the low six bits of the last two bytes. U+202E is E2 80 AE, which gives 0x02E, and
    // U+2066 is E2 81 A6, which gives 0x066.
    const unsigned code = ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);  // within U+2000 to U+2FFF
    // In order: the embeddings and overrides, the isolates, and the left-to-right and
    // right-to-left marks.
    return (code >= 0x02A && code <= 0x02E) || (code >= 0x066 && code <= 0x069) || code == 0x00E || code == 0x00F;
}

void append_hex(std::string& out, unsigned char c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    out += escape;
}

// printable()'s loop, with the line ends kept where keep_lines says.
std::string escaped(std::string_view text, bool keep_lines, bool keep_backslash) {
    // Walks the text by whole UTF-8 sequences above 0x7F and by single bytes below it. With both
    // flags false the result has no raw line end or tab, and a backslash in the input comes out
    // doubled, so that it can't be mistaken for the start of an escape.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(text, i);
            if (n > 0 && !invisible_control(text, i, n)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
            // Reached with n = 0 for a broken byte, which is escaped alone so that decoding
            // resumes at the next one, or with a well-formed control, escaped byte by byte: C2 85
            // becomes \xc2\x85.
            for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) {
                append_hex(out, static_cast<unsigned char>(text[i + k]));
            }
            i += std::max<std::size_t>(n, 1);
            continue;
        }
        ++i;
        if (c == '\n' && keep_lines) {
            out += '\n';
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += keep_lines ? "\t" : "\\t";
        } else if (c == '\r') {
            // Escaped even with keep_lines, because a bare carriage return lets later text
            // overwrite the line on a terminal.
            out += "\\r";
        } else if (c == 0x1B) {
            out += "\\e";
        } else if (c == '\\' && !keep_backslash) {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            append_hex(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// Checks the lead byte, then the second byte against a range that depends on the lead, then the
// rest against 80 to BF. ASCII also gives 0, so callers must handle bytes below 0x80 before they
// ask.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    // Past the end this reads as 0, which no range below accepts, so a sequence cut off by the end
    // of the text counts as broken.
    const auto byte = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    unsigned char low = 0x80;  // the second byte's range, narrower after some leads
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return n;
}

// One flag serves for both: text that keeps its line ends also keeps its backslashes single.
std::string printable(std::string_view text, bool keep_lines) { return escaped(text, keep_lines, keep_lines); }

std::string json_string(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += text[i++];
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
            ++i;
        } else if (c < 0x80) {
            quoted += text[i++];
        } else if (const std::size_t n = utf8_length(text, i); n > 0) {
            quoted.append(text, i, n);
            i += n;
        } else {
            // A file name need not be UTF-8; JSON must be.
            quoted += "\\ufffd";
            ++i;
        }
    }
    return quoted + "\"";
}

std::string json_strings(const std::vector<std::string>& texts) {
    std::string list;
    // Each quoted string has at least its two quotes, so an empty list here means that this is the
    // first element, even if the texts are empty strings.
    for (const std::string& t : texts) list += (list.empty() ? "" : ", ") + json_string(t);
    return "[" + list + "]";
}

std::string xml_text(std::string_view text, bool in_attribute) {
    std::string escaped_text;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(text, i);
            // A broken byte becomes the three UTF-8 bytes of U+FFFD and the scan moves on by one
            // byte.
            escaped_text += n > 0 ? std::string(text.substr(i, n)) : "\xEF\xBF\xBD";
            i += n > 0 ? n : 1;
            continue;
        }
        ++i;
        switch (c) {
            case '&': escaped_text += "&amp;"; break;
            case '<': escaped_text += "&lt;"; break;
            case '>': escaped_text += "&gt;"; break;
            case '"': escaped_text += "&quot;"; break;
            // An XML parser turns a raw line end or tab in an attribute into a space; a character
            // reference survives.
            case '\n': escaped_text += in_attribute ? "&#10;" : "\n"; break;
            case '\t': escaped_text += in_attribute ? "&#9;" : "\t"; break;
            // A reference in content too, since parsers turn a raw carriage return into a line
            // feed.
            case '\r': escaped_text += "&#13;"; break;
            // XML 1.0 forbids the other control characters even as references, so they are
            // replaced. The index is i - 1 because i has already moved on.
            default: escaped_text += c < 0x20 || c == 0x7F ? std::string("\xEF\xBF\xBD") : std::string(1, text[i - 1]);
        }
    }
    return escaped_text;
}

std::string csv_field(std::string_view text) {
    // Tests the raw first byte, before escaping can change it. "=1+2" becomes '=1+2, and so does a
    // plain negative number such as -5 get the apostrophe.
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
    std::string field;
    if (formula) field += '\'';
    field += escaped(text, true, true);
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    // Inside quotes a quote is doubled: a"b,c becomes "a""b,c".
    for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string shell_word(std::string_view word) {
    // An empty word isn't plain: it must come out as '' or the shell would drop the argument.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./=:,+@%^").find(c) != std::string_view::npos;
    });
    if (plain) return std::string(word);
    // Starts as the $ of $'...'; the single-quote branch below replaces it with the opening quote.
    std::string quoted(1, '$');
    // Backslashes are kept as they are in this comparison, so the two differ only where there is a
    // control byte, an invisible control or broken UTF-8. A word with just spaces or backslashes
    // takes the simpler quoting below.
    if (escaped(word, false, true) != word) {
        // $'...', which bash, zsh and ksh read, so that no control byte
        // reaches the terminal and the word still comes back whole.
        quoted += '\'';
        for (std::size_t i = 0; i < word.size();) {
            const auto b = static_cast<unsigned char>(word[i]);
            const std::size_t n = b >= 0x80 ? utf8_length(word, i) : 0;
            if (n > 0 && !invisible_control(word, i, n)) {
                quoted.append(word, i, n);
                i += n;
                continue;
            }
            // Unlike plain single quotes, $'...' gives the backslash a meaning, so both it and the
            // quote need one in front.
            if (word[i] == '\'' || word[i] == '\\') {
                quoted += '\\';
                quoted += word[i];
            } else if (b < 0x20 || b >= 0x7F) {
                append_hex(quoted, b);
            } else {
                quoted += word[i];
            }
            ++i;
        }
        return quoted + "'";
    }
    quoted.back() = '\'';
    for (const char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so this closes them, adds an escaped
            // quote and opens them again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string shell_line(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += shell_word(w);
    }
    return line;
}

std::string format_seconds(double seconds, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
    return text;
}

std::string format_memory(long kib) {
    char text[32];
    if (kib < 1024) {
        std::snprintf(text, sizeof text, "%ld KiB", kib);
    } else if (kib < 10 * 1024) {
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
    } else if (kib < 1024 * 1024) {
        // Adding 512 rounds to the nearest MiB: 20000 KiB gives 20 MiB, where plain division would
        // give 19.
        std::snprintf(text, sizeof text, "%ld MiB", (kib + 512) / 1024);
    } else {
        std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(kib) / (1024 * 1024));
    }
    return text;
}

}  // namespace primora

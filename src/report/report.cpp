// The first-difference report and the visible spelling of bytes that it and
// the judge's case blocks use.

#include "report/report.h"

#include <algorithm>

#include "ordinal.h"

namespace primora {

namespace {

// Bytes kept before and after the first difference.
constexpr std::size_t CONTEXT_BEFORE = 48;
constexpr std::size_t CONTEXT_AFTER = 64;

void append_visible(std::string& text, unsigned char c) {
    switch (c) {
        case '\n': text += "\\n"; return;
        case '\r': text += "\\r"; return;
        case '\t': text += "\\t"; return;
        case '\\': text += "\\\\"; return;
        case '"': text += "\\\""; return;
        default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
        text += static_cast<char>(c);
        return;
    }
    constexpr const char* HEX = "0123456789abcdef";
    text += "\\x";
    text += HEX[c >> 4];
    text += HEX[c & 0xF];
}

// The line of bytes that holds the first difference: what precedes the
// difference on it, and the rest of it up to and including its line end.
struct LineView {
    std::string_view before;
    std::string_view after;
    bool at_end;  // the bytes end on this line without a line end
};

LineView line_at(std::string_view bytes, std::size_t line_start, std::size_t offset) {
    const std::size_t newline = bytes.find('\n', offset);
    const std::size_t stop = newline == std::string_view::npos ? bytes.size() : newline + 1;
    return {bytes.substr(line_start, offset - line_start), bytes.substr(offset, stop - offset),
            newline == std::string_view::npos};
}

// Writes `label"before|after"`, with "..." outside the quotes where the line
// was cut, and returns the caret's column.
std::size_t append_line(std::string& text, const char* label, const LineView& line) {
    const std::size_t line_start = text.size();
    text += label;
    std::string_view before = line.before;
    if (before.size() > CONTEXT_BEFORE) {
        before = before.substr(before.size() - CONTEXT_BEFORE);
        text += "...";
    }
    text += '"';
    const std::size_t column = text.size() - line_start + visible(before).size();
    text += visible(before);
    text += visible(line.after.substr(0, CONTEXT_AFTER));
    text += '"';
    if (line.after.size() > CONTEXT_AFTER) text += "...";
    if (line.at_end) text += " (end of output)";
    text += '\n';
    return column;
}

}  // namespace

std::string visible(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) append_visible(text, static_cast<unsigned char>(c));
    return text;
}

std::string first_difference(std::string_view stream, std::string_view expected, std::string_view actual) {
    if (expected == actual) return {};
    const std::size_t common = std::min(expected.size(), actual.size());
    const std::size_t offset = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(common), actual.begin()).first -
        expected.begin());
    const std::string_view prefix = expected.substr(0, offset);
    const std::size_t line = static_cast<std::size_t>(std::count(prefix.begin(), prefix.end(), '\n')) + 1;
    const std::size_t last_newline = prefix.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;

    std::string text(stream);
    text += " differs at the " + ordinal(offset - line_start + 1) + " byte of line " + std::to_string(line) +
            " (offset " + std::to_string(offset) + " from the start); expected " + std::to_string(expected.size()) +
            " bytes, got " + std::to_string(actual.size()) + "\n";
    append_line(text, "  expected: ", line_at(expected, line_start, offset));
    const std::size_t column = append_line(text, "  actual:   ", line_at(actual, line_start, offset));
    text += std::string(column, ' ') + "^\n";
    return text;
}

std::string input_excerpt(std::string_view input, int max_lines, std::size_t max_width) {
    if (input.empty()) return "(empty)\n";
    std::string text;
    int shown = 0;
    std::size_t start = 0;
    while (start < input.size() && shown < max_lines) {
        const std::size_t newline = input.find('\n', start);
        const std::size_t stop = newline == std::string_view::npos ? input.size() : newline + 1;
        const std::string_view line = input.substr(start, stop - start);
        text += '"' + visible(line.substr(0, max_width)) + '"';
        text += line.size() > max_width ? "...\n" : "\n";
        ++shown;
        start = stop;
    }
    if (start < input.size()) {
        const std::string_view rest = input.substr(start);
        std::size_t more = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
        if (rest.back() != '\n') ++more;
        text += "... (" + std::to_string(more) + (more == 1 ? " more line)\n" : " more lines)\n");
    }
    return text;
}

}  // namespace primora

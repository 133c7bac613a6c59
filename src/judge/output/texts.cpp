// The judge's texts of one case for people: failure blocks, pass lines,
// --list entries, and the one table of ending words.

#include "judge/output/texts.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>

#include "assignment.h"
#include "judge/output/format.h"
#include "report/report.h"
#include "solver/explain.h"

namespace primora {

namespace {

// Inputs are shown in their first lines, each cut after that many bytes:
// enough for a random instance and a 100-digit number with its CRLF.
constexpr int EXCERPT_LINES = 6;
constexpr std::size_t EXCERPT_WIDTH = 102;
// The reference's time is shown from 1 ms: below, it tells nothing.
constexpr double SHOWN_REFERENCE_SECONDS = 0.001;

// Every ending: its JSON word and its words for people, where {timeout},
// {size}, {cap}, {code}, {signal} and {timeouts} stand for the run's own.
struct EndingRow {
    Ending ending;
    const char* word;
    const char* text;
};
constexpr EndingRow ENDINGS[] = {
    {Ending::EXITED, "exit", "exit status {code}"},
    {Ending::SIGNALED, "signal", "killed by {signal}"},
    {Ending::CPU_LIMIT, "cpu limit", "CPU limit (killed by SIGXCPU)"},
    {Ending::FILE_SIZE_LIMIT, "file-size limit", "file-size limit{size} (killed by SIGXFSZ)"},
    {Ending::TIMED_OUT, "timeout", "timed out after {timeout} s"},
    {Ending::TOO_LONG, "output too long", "output longer than {cap} MiB"},
    {Ending::NOT_RUN, "not run", "not run: {timeouts} cases timed out before"},
};

const EndingRow& ending_row(Ending ending) {
    for (const EndingRow& row : ENDINGS) {
        if (row.ending == ending) return row;
    }
    return ENDINGS[0];
}

std::string replaced(std::string text, const std::string& name, const std::string& value) {
    if (const std::size_t at = text.find(name); at != std::string::npos) text.replace(at, name.size(), value);
    return text;
}

std::string too_long_text() { return "output longer than " + std::to_string(OUTPUT_CAP >> 20) + " MiB"; }

// "0.012 s", with the reference's time where it is shown, and the memory.
std::string times_text(double seconds, double reference_seconds, long peak_kib, const char* between) {
    std::string text = format_seconds(seconds) + " s";
    if (reference_seconds >= SHOWN_REFERENCE_SECONDS) {
        text += std::string(between) + "reference " + format_seconds(reference_seconds) + " s" +
                (between[0] == ',' ? "" : ")");
    }
    if (peak_kib > 0) text += ", memory " + format_memory(peak_kib);
    return text;
}

std::string indented(const std::string& text, const char* indent) {
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t stop = newline == std::string::npos ? text.size() : newline + 1;
        result += indent;
        result.append(text, start, stop - start);
        start = stop;
    }
    return result;
}

std::size_t first_differing_byte(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The expected line that holds byte offset of text: its start and end.
void line_around(const std::string& text, std::size_t offset, std::size_t& start, std::size_t& end) {
    offset = std::min(offset, text.empty() ? 0 : text.size() - 1);
    const std::size_t before = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
    start = before == std::string::npos ? 0 : before + 1;
    end = text.find('\n', offset);
    if (end == std::string::npos) end = text.size();
}

// The number of the input line whose number gave the expected output line
// around offset: one line "... je:" opens each number's output. 0 when
// none does.
int input_line_of(const std::string& expected, std::size_t offset) {
    std::size_t start = 0;
    std::size_t end = 0;
    line_around(expected, offset, start, end);
    int numbers = 0;
    for (std::size_t at = 0; at < end;) {
        std::size_t stop = expected.find('\n', at);
        if (stop == std::string::npos) stop = expected.size();
        if (stop - at >= 4 && expected.compare(stop - 4, 4, " je:") == 0) ++numbers;
        at = stop + 1;
    }
    return numbers;
}

// The input's line number (from 1), quoted as the excerpt quotes lines.
std::string input_line(const std::string& input, int number) {
    std::size_t start = 0;
    for (int k = 1; k < number && start < input.size(); ++k) {
        const std::size_t newline = input.find('\n', start);
        if (newline == std::string::npos) return "";
        start = newline + 1;
    }
    if (start >= input.size()) return "";
    const std::size_t newline = input.find('\n', start);
    const std::size_t stop = newline == std::string::npos ? input.size() : newline + 1;
    return input_excerpt(std::string_view(input).substr(start, stop - start), 1, EXCERPT_WIDTH);
}

}  // namespace

std::string signal_name(int number) {
    const struct {
        int number;
        const char* name;
    } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
                 {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
                 {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                 {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
                 {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"}};
    for (const auto& n : names) {
        if (n.number == number) return n.name;
    }
    return "signal " + std::to_string(number);
}

const char* ending_word(Ending ending) { return ending_row(ending).word; }

std::string describe_ending(const Verdict& verdict, const VerdictSettings& settings) {
    std::string text = ending_row(verdict.ending).text;
    text = replaced(text, "{code}", std::to_string(verdict.code));
    text = replaced(text, "{signal}", signal_name(verdict.code));
    text = replaced(text, "{size}",
                    settings.file_size_mib > 0 ? " of " + std::to_string(settings.file_size_mib) + " MiB" : "");
    text = replaced(text, "{timeout}", settings.timeout_text);
    text = replaced(text, "{cap}", std::to_string(OUTPUT_CAP >> 20));
    return replaced(text, "{timeouts}", std::to_string(settings.max_timeouts));
}

bool from_reference_choice(const Case& c, const std::string& out, const Verdict& verdict) {
    if (c.group == Group::REFERENCE_CHOICE) return true;
    if (!verdict.out_differs || c.expected.out.empty()) return false;
    std::size_t start = 0;
    std::size_t end = 0;
    line_around(c.expected.out, first_differing_byte(c.expected.out, out), start, end);
    const std::string_view line = std::string_view(c.expected.out).substr(start, end - start);
    return line.rfind("1 x ", 0) == 0 || line.find(" x 1 x ") != std::string_view::npos;
}

std::string difference_text(const Case& c, const RunOutcome& run, const Verdict& verdict,
                            const VerdictSettings& settings) {
    std::string text;
    if (run.out_too_long) text += "stdout: " + too_long_text() + "\n";
    if (run.err_too_long) text += "stderr: " + too_long_text() + "\n";
    if (verdict.out_differs) text += first_difference("stdout", c.expected.out, run.out);
    if (verdict.err_differs) text += first_difference("stderr", c.expected.err, run.err);
    if (verdict.status_differs) {
        text += "exit status: expected " + std::to_string(c.expected.status) + ", actual ";
        text += verdict.ending == Ending::EXITED ? std::to_string(verdict.code) : describe_ending(verdict, settings);
        if (verdict.memory_suspect) {
            text += " (memory limit " + std::to_string(settings.memory_mib) + " MiB was in effect)";
        }
        text += "\n";
    }
    return text;
}

std::string failure_block(const Case& c, const RunOutcome& run, const CaseRecord& record, const std::string& rerun) {
    std::string block = "FAIL " + c.name + (record.choice ? " [reference's choice]" : "") + "\n";
    block += "  time: " + times_text(run.seconds, c.expected.seconds, run.peak_kib, " (") + "\n";
    block += "  input:\n" + indented(input_excerpt(c.input, EXCERPT_LINES, EXCERPT_WIDTH), "    ");
    // Beyond the excerpt, the input line whose number gave the differing
    // output line.
    if (record.verdict.out_differs && std::count(c.input.begin(), c.input.end(), '\n') > EXCERPT_LINES) {
        const int number = input_line_of(c.expected.out, first_differing_byte(c.expected.out, run.out));
        const std::string line = number > EXCERPT_LINES ? input_line(c.input, number) : "";
        if (!line.empty()) block += "  input line " + std::to_string(number) + ": " + line;
    }
    // The page's sentence on where and why the reference stops reading.
    if (c.expected.status == RESULT_BAD_INPUT) {
        const std::string why = explain_wrong_input(c.input);
        if (!why.empty()) block += "  why the input is wrong: " + why + "\n";
    }
    block += indented(record.difference, "  ");
    return block + "  rerun: " + rerun + "\n\n";
}

std::string not_run_block(const CaseRecord& record, const VerdictSettings& settings) {
    return "FAIL " + record.name + "\n  " + describe_ending(record.verdict, settings) + "\n\n";
}

std::string pass_line(const CaseRecord& record) {
    return "pass " + record.name + " (" + times_text(record.seconds, record.reference_seconds, record.peak_kib, ", ") +
           ")\n";
}

std::string listed_case(const Case& c, bool whole) {
    std::string text = c.name + (c.group == Group::REFERENCE_CHOICE ? " [reference's choice]" : "") + "\n";
    if (c.input.empty()) return text + "  \\ empty input\n";
    int shown = 0;
    std::size_t start = 0;
    for (; start < c.input.size() && (whole || shown < EXCERPT_LINES); ++shown) {
        const std::size_t newline = c.input.find('\n', start);
        const std::size_t stop = newline == std::string::npos ? c.input.size() : newline;
        const std::string_view line = std::string_view(c.input).substr(start, stop - start);
        const bool cut = !whole && line.size() > EXCERPT_WIDTH;
        text += "  " + visible(cut ? line.substr(0, EXCERPT_WIDTH) : line) + (cut ? "...\n" : "\n");
        if (newline == std::string::npos) text += "  \\ no newline at end\n";
        start = stop + 1;
    }
    if (start < c.input.size()) {
        const std::string_view rest = std::string_view(c.input).substr(start);
        std::size_t more = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n'));
        if (rest.back() != '\n') ++more;
        text += "  ... (" + std::to_string(more) + (more == 1 ? " more line)\n" : " more lines)\n");
    }
    return text;
}

std::string more_failures_line(int more) {
    return "\xe2\x80\xa6 and " + std::to_string(more) + " more failing case" + (more == 1 ? "" : "s") +
           " (-v or --json shows all)\n";
}

std::string reference_choice_line() {
    return "[reference's choice]: the assignment leaves this open, chiefly how the rest that trial division "
           "leaves is written (1 x REST); the judge expects the reference's way\n";
}

}  // namespace primora

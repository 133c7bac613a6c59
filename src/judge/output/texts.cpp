// The judge's texts for people: failure blocks, pass lines, --list entries
// and the summary with its rerun command.

#include "judge/output/texts.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>

#include "assignment.h"
#include "report/report.h"
#include "solver/explain.h"

namespace primora {

namespace {

// Inputs are shown in their first lines, each cut after that many bytes:
// enough for a random instance and a 100-digit number with its CRLF.
constexpr int EXCERPT_LINES = 6;
constexpr std::size_t EXCERPT_WIDTH = 102;
constexpr int SLOWEST_SHOWN = 3;
// Failed cases named per group in the summary, all of them with -v.
constexpr int NAMES_SHOWN = 10;

std::string too_long_text() { return "output longer than " + std::to_string(OUTPUT_CAP >> 20) + " MiB"; }

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

std::string times_text(const CaseRecord& r) {
    return seconds_text(r.seconds) + ", reference " + seconds_text(r.reference_seconds);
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

// A word as a POSIX shell reads it back: as it is when it is plain, else
// between single quotes.
std::string shell_word(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./=:,+@%^").find(c) != std::string_view::npos;
    });
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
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

std::string describe_ending(const Verdict& verdict, const VerdictSettings& settings) {
    switch (verdict.ending) {
        case Ending::TIMED_OUT: return "timed out after " + settings.timeout_text + " s";
        case Ending::TOO_LONG: return too_long_text();
        case Ending::EXITED: return "exit status " + std::to_string(verdict.code);
        case Ending::CPU_LIMIT: return "CPU limit (killed by SIGXCPU)";
        case Ending::FILE_SIZE_LIMIT:
            return "file-size limit" +
                   (settings.file_size_mib > 0 ? " of " + std::to_string(settings.file_size_mib) + " MiB" : "") +
                   " (killed by SIGXFSZ)";
        case Ending::SIGNALED: break;
    }
    return "killed by " + signal_name(verdict.code);
}

std::string failure_block(const Case& c, const RunOutcome& run, const Verdict& verdict,
                          const VerdictSettings& settings) {
    std::string block = "FAIL " + c.name + (c.group == Group::REFERENCE_CHOICE ? " [reference's choice]" : "") + "\n";
    block += "  time: " + seconds_text(run.seconds) + " (reference " + seconds_text(c.expected.seconds) + ")\n";
    block += "  input:\n" + indented(input_excerpt(c.input, EXCERPT_LINES, EXCERPT_WIDTH), "    ");
    // The page's sentence on where and why the reference stops reading.
    if (c.expected.status == RESULT_BAD_INPUT) {
        const std::string why = explain_wrong_input(c.input);
        if (!why.empty()) block += "  why the input is wrong: " + why + "\n";
    }
    if (run.out_too_long) block += "  stdout: " + too_long_text() + "\n";
    if (run.err_too_long) block += "  stderr: " + too_long_text() + "\n";
    if (verdict.out_differs) block += indented(first_difference("stdout", c.expected.out, run.out), "  ");
    if (verdict.err_differs) block += indented(first_difference("stderr", c.expected.err, run.err), "  ");
    if (verdict.status_differs) {
        block += "  exit status: expected " + std::to_string(c.expected.status) + ", actual ";
        block += verdict.ending == Ending::EXITED ? std::to_string(verdict.code) : describe_ending(verdict, settings);
        if (verdict.memory_suspect) {
            block += " (memory limit " + std::to_string(settings.memory_mib) + " MiB was in effect)";
        }
        block += "\n";
    }
    return block + "\n";
}

std::string pass_line(const CaseRecord& record) { return "pass " + record.name + " (" + times_text(record) + ")\n"; }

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

std::string rerun_command(const RunSummary& run) {
    const JudgeOptions& o = *run.options;
    std::vector<std::string> words{run.judge,
                                   "--seed",
                                   std::to_string(run.seed),
                                   "-n",
                                   std::to_string(o.count),
                                   "--numbers",
                                   std::to_string(o.numbers)};
    const auto add = [&](const char* name, const std::string& value) {
        words.emplace_back(name);
        words.push_back(value);
    };
    for (const std::string& input : o.inputs) add("--input", input);
    if (o.timeout_text != JudgeOptions{}.timeout_text) add("--timeout", o.timeout_text);
    if (o.memory_mib != JudgeOptions{}.memory_mib) add("--memory", std::to_string(o.memory_mib));
    if (o.jobs != 0) add("-j", std::to_string(o.jobs));
    if (o.max_failures != JudgeOptions{}.max_failures) add("--max-failures", std::to_string(o.max_failures));
    if (o.ignore_stderr) words.emplace_back("--ignore-stderr");
    if (o.file_size_mib != JudgeOptions{}.file_size_mib) add("--file-size", std::to_string(o.file_size_mib));
    for (const std::string& variable : o.env) add("--env", variable);
    if (!o.isolation) words.emplace_back("--no-isolation");
    if (!o.save_dir.empty()) add("--save", o.save_dir);
    if (!o.json_file.empty()) add("--json", o.json_file);
    if (o.verbose) words.emplace_back("-v");
    if (!o.compile.empty()) {
        std::string command;
        // Quoted only where --compile's own splitting needs it.
        for (const std::string& w : o.compile) {
            if (!command.empty()) command += ' ';
            command += w.find_first_of(" \t\n'\"\\") == std::string::npos && !w.empty() ? w : shell_word(w);
        }
        add("--compile", command);
    }
    if (o.compile_timeout_text != JudgeOptions{}.compile_timeout_text) add("--compile-timeout", o.compile_timeout_text);
    if (!o.csv_file.empty()) add("--csv", o.csv_file);
    if (!o.junit_file.empty()) add("--junit", o.junit_file);
    if (!o.program.empty() && !o.program[0].empty() && o.program[0][0] == '-') words.emplace_back("--");
    words.insert(words.end(), o.program.begin(), o.program.end());
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += shell_word(w);
    }
    return line;
}

std::string summary_text(const ProgramResult& result, const RunSummary& run) {
    std::string text;
    std::vector<const CaseRecord*> slowest;
    for (const CaseRecord& r : result.records) slowest.push_back(&r);
    const auto shown = std::min<std::size_t>(slowest.size(), SLOWEST_SHOWN);
    std::partial_sort(slowest.begin(), slowest.begin() + static_cast<std::ptrdiff_t>(shown), slowest.end(),
                      [](const CaseRecord* a, const CaseRecord* b) { return a->seconds > b->seconds; });
    for (std::size_t k = 0; k < shown; ++k) {
        text += (k == 0 ? "slowest: " : ", ") + slowest[k]->name + " " + seconds_text(slowest[k]->seconds) +
                " (reference " + seconds_text(slowest[k]->reference_seconds) + ")";
    }
    if (shown > 0) text += "\n";

    const auto tally = tally_groups(result);
    std::string groups;
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const GroupTally& t = tally[static_cast<std::size_t>(g)];
        if (t.total == 0) continue;
        groups += (groups.empty() ? "" : ", ") + std::string(group_name(static_cast<Group>(g))) + " " +
                  std::to_string(t.passed) + "/" + std::to_string(t.total);
    }
    if (!groups.empty()) text += "groups: " + groups + "\n";

    if (failed_count(result) > 0) {
        text += "failed:\n";
        for (int g = 0; g < GROUP_COUNT; ++g) {
            std::string names;
            int named = 0;
            int more = 0;
            for (const CaseRecord& r : result.records) {
                if (static_cast<int>(r.group) != g || r.verdict.pass()) continue;
                if (named == NAMES_SHOWN && !run.options->verbose) {
                    ++more;
                    continue;
                }
                names += (names.empty() ? "" : ", ") + r.name;
                ++named;
            }
            if (more > 0) names += ", \xe2\x80\xa6 and " + std::to_string(more) + " more";
            if (!names.empty()) text += "  " + std::string(group_name(static_cast<Group>(g))) + ": " + names + "\n";
        }
    }
    text += "rerun: " + rerun_command(run) + "\n";
    if (all_failed_under_memory_limit(result)) {
        text += "every case failed under the memory limit of " + std::to_string(run.settings.memory_mib) +
                " MiB: a program built with AddressSanitizer needs --memory 0\n";
    }
    if (result.interrupted) text += "interrupted: the cases after these did not run\n";
    text += std::to_string(passed_count(result)) + " passed, " + std::to_string(failed_count(result)) + " failed\n";
    return text;
}

}  // namespace primora

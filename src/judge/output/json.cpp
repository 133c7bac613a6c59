// The judge's JSON summary for scripts: valid UTF-8 whatever the names hold,
// one object per case, and every option in effect.

#include <cstdio>

#include "assignment.h"
#include "judge/output/texts.h"

namespace primora {

// The length of the well-formed UTF-8 sequence that starts at text[i], or 0.
std::size_t utf8_length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    unsigned char low = 0x80;  // the second byte's range, narrower after some leads
    unsigned char high = 0xBF;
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

namespace {

std::string json_seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", seconds);
    return text;
}

std::string json_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

const char* json_bool(bool value) { return value ? "true" : "false"; }

std::string json_strings(const std::vector<std::string>& texts) {
    std::string list;
    for (const std::string& t : texts) list += (list.empty() ? "" : ", ") + json_string(t);
    return "[" + list + "]";
}

// The actual end: "exit", "signal", "cpu limit", "timeout" or "output too long".
const char* ending_word(Ending ending) {
    switch (ending) {
        case Ending::EXITED: return "exit";
        case Ending::SIGNALED: return "signal";
        case Ending::CPU_LIMIT: return "cpu limit";
        case Ending::FILE_SIZE_LIMIT: return "file-size limit";
        case Ending::TIMED_OUT: return "timeout";
        case Ending::TOO_LONG: return "output too long";
    }
    return "";
}

}  // namespace

std::string json_string(const std::string& text) {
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

std::string json_record(const CaseRecord& r) {
    const Verdict& v = r.verdict;
    std::vector<std::string> differs;
    if (v.out_differs) differs.emplace_back("stdout");
    if (v.err_differs) differs.emplace_back("stderr");
    if (v.status_differs) differs.emplace_back("status");
    const bool with_signal =
        v.ending == Ending::SIGNALED || v.ending == Ending::CPU_LIMIT || v.ending == Ending::FILE_SIZE_LIMIT;
    return "{\"name\": " + json_string(r.name) + ", \"group\": " + json_string(group_name(r.group)) +
           ", \"verdict\": \"" + (v.pass() ? "pass" : "fail") + "\", \"differs\": " + json_strings(differs) +
           ", \"expected_status\": " + std::to_string(r.expected_status) + ", \"end\": \"" + ending_word(v.ending) +
           "\", \"status\": " + (v.ending == Ending::EXITED ? std::to_string(v.code) : "null") +
           ", \"signal\": " + (with_signal ? json_string(signal_name(v.code)) : "null") +
           ", \"timed_out\": " + json_bool(v.ending == Ending::TIMED_OUT) +
           ", \"output_too_long\": " + json_bool(v.ending == Ending::TOO_LONG) +
           ", \"reference_choice\": " + json_bool(r.group == Group::REFERENCE_CHOICE) +
           ", \"seconds\": " + json_seconds(r.seconds) +
           ", \"reference_seconds\": " + json_seconds(r.reference_seconds) + "}";
}

std::string json_summary(const ProgramResult& result, const RunSummary& run) {
    const JudgeOptions& o = *run.options;
    std::string groups;
    const auto tally = tally_groups(result);
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const GroupTally& t = tally[static_cast<std::size_t>(g)];
        if (t.total == 0) continue;
        groups += std::string(groups.empty() ? "\n    " : ",\n    ") +
                  "{\"name\": " + json_string(group_name(static_cast<Group>(g))) +
                  ", \"passed\": " + std::to_string(t.passed) + ", \"total\": " + std::to_string(t.total) + "}";
    }
    std::string cases;
    for (const CaseRecord& r : result.records) cases += (cases.empty() ? "\n    " : ",\n    ") + json_record(r);
    return "{\n  \"judge\": " + json_string("primora-judge " + run.version) +
           ",\n  \"reference\": " + json_string(VERSION_ID) + ",\n  \"program\": " + json_strings(result.program) +
           ",\n  \"options\": {\"seed\": " + std::to_string(run.seed) + ", \"instances\": " + std::to_string(o.count) +
           ", \"numbers\": " + std::to_string(o.numbers) + ", \"inputs\": " + json_strings(o.inputs) +
           ", \"timeout\": " + json_number(o.timeout_seconds) + ", \"memory_mib\": " + std::to_string(o.memory_mib) +
           ", \"jobs\": " + std::to_string(run.jobs) + ", \"max_failures\": " + std::to_string(o.max_failures) +
           ", \"ignore_stderr\": " + json_bool(o.ignore_stderr) + ", \"isolation\": " + json_bool(o.isolation) +
           ", \"file_size_mib\": " + std::to_string(o.file_size_mib) + ", \"env\": " + json_strings(o.env) +
           ", \"verbose\": " + json_bool(o.verbose) +
           ", \"save\": " + (o.save_dir.empty() ? "null" : json_string(o.save_dir)) +
           ", \"json\": " + json_string(o.json_file) + "},\n  \"seed\": " + std::to_string(run.seed) +
           ",\n  \"interrupted\": " + json_bool(result.interrupted) +
           ",\n  \"passed\": " + std::to_string(passed_count(result)) +
           ",\n  \"failed\": " + std::to_string(failed_count(result)) + ",\n  \"groups\": [" + groups +
           (groups.empty() ? "]" : "\n  ]") + ",\n  \"cases\": [" + cases + (cases.empty() ? "]" : "\n  ]") + "\n}\n";
}

}  // namespace primora

// The judge's JSON: valid UTF-8 whatever the names hold, a program record
// the same in both modes, and one object per case.

#include "judge/output/json.h"

#include "assignment.h"
#include "judge/output/format.h"
#include "judge/output/texts.h"

namespace primora {

namespace {

// Writes the JSON by joining strings, without a JSON library. The session's object holds one
// object per program, and each of those holds its group tallies and one object per case record.
// Text goes through json_string or json_strings, which supply the quotes and escapes, while
// numbers, booleans and null are appended bare. Each list is built before the object around it,
// and an empty accumulator tells that no comma is needed yet.
const char* json_bool(bool value) { return value ? "true" : "false"; }

std::string groups_json(const Session& s, const Program& p) {
    std::string groups;
    const auto tally = program_groups(s, p);
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const GroupTally& t = tally[static_cast<std::size_t>(g)];
        // Groups without a case in the total are left out, so a reader has to look groups up by
        // name and not by position.
        if (t.total == 0) continue;
        groups += std::string(groups.empty() ? "" : ", ") +
                  "{\"name\": " + json_string(group_name(static_cast<Group>(g))) +
                  ", \"passed\": " + std::to_string(t.passed) + ", \"total\": " + std::to_string(t.total) + "}";
    }
    return "[" + groups + "]";
}

// Gathers the slowest, largest and first failed records, then joins the program's fields around
// its list of cases. Without records the two measures are 0, first_failed is null and cases is an
// empty list, so the keys stay the same for every program.
std::string program_json(const Session& s, const Program& p) {
    const CaseRecord* slowest = slowest_case(p.records);
    const CaseRecord* largest = largest_case(p.records);
    const CaseRecord* first = first_failed(p.records);
    std::string cases;
    // Puts each case on a line of its own; the closing bracket gets its own line only when there
    // is at least one case.
    for (const CaseRecord& r : p.records) cases += (cases.empty() ? "\n      " : ",\n      ") + json_record(r);
    return "{\"name\": " + json_string(p.name) + ", \"status\": " + json_string(status_name(p.status)) +
           ", \"passed\": " + std::to_string(program_passed(p)) +
           ", \"total\": " + std::to_string(program_total(s, p)) +
           ", \"failed\": " + std::to_string(failed_count(p.records)) +
           ", \"not_run\": " + std::to_string(program_not_run(s, p)) + ", \"problem\": " + json_string(p.problem) +
           ",\n     \"program\": " + json_strings(p.args) + ", \"rerun\": " + json_string(shell_line(p.rerun)) +
           ",\n     \"slowest_seconds\": " + format_seconds(slowest != nullptr ? slowest->seconds : 0, 4) +
           ", \"largest_kib\": " + std::to_string(largest != nullptr ? largest->peak_kib : 0) +
           ", \"first_failed\": " + (first != nullptr ? json_string(first->name) : "null") +
           ", \"groups\": " + groups_json(s, p) + ",\n     \"cases\": [" + cases + (cases.empty() ? "]}" : "\n    ]}");
}

}  // namespace

// Turns one verdict into flat fields. The ending decides which of them carry a value: status is a
// number only after a normal exit, signal a name only for endings that come with a signal, and
// otherwise each is null.
std::string json_record(const CaseRecord& r) {
    const Verdict& v = r.verdict;
    // Names the streams that differ in a fixed order, so a case with wrong output and a wrong exit
    // status gives ["stdout", "status"]; a case with none set gives [].
    std::vector<std::string> differs;
    if (v.out_differs) differs.emplace_back("stdout");
    if (v.err_differs) differs.emplace_back("stderr");
    if (v.status_differs) differs.emplace_back("status");
    // For these endings v.code is read as a signal number, and for EXITED as the exit status, so
    // the two fields are never both set.
    const bool with_signal =
        v.ending == Ending::SIGNALED || v.ending == Ending::CPU_LIMIT || v.ending == Ending::FILE_SIZE_LIMIT;
    return "{\"name\": " + json_string(r.name) + ", \"group\": " + json_string(group_name(r.group)) +
           ", \"verdict\": \"" + (v.pass() ? "pass" : "fail") + "\", \"differs\": " + json_strings(differs) +
           ", \"expected_status\": " + std::to_string(r.expected_status) + ", \"end\": \"" + ending_word(v.ending) +
           "\", \"status\": " + (v.ending == Ending::EXITED ? std::to_string(v.code) : "null") +
           ", \"signal\": " + (with_signal ? json_string(signal_name(v.code)) : "null") +
           ", \"timed_out\": " + json_bool(v.ending == Ending::TIMED_OUT) +
           ", \"output_too_long\": " + json_bool(v.ending == Ending::TOO_LONG) +
           ", \"reference_choice\": " + json_bool(r.choice || r.group == Group::REFERENCE_CHOICE) +
           ", \"seconds\": " + format_seconds(r.seconds, 4) +
           ", \"reference_seconds\": " + format_seconds(r.reference_seconds, 4) +
           ", \"peak_kib\": " + std::to_string(r.peak_kib) +
           ", \"first_difference\": " + (r.difference.empty() ? "null" : json_string(r.difference)) + "}";
}

std::string session_json(const Session& s) {
    std::string programs;
    for (const Program& p : s.programs) programs += (programs.empty() ? "\n    " : ",\n    ") + program_json(s, p);
    std::string skipped;
    for (const Skipped& k : s.skipped) {
        // The std::string is needed here: the conditional gives a plain char pointer, and two of
        // those can't be joined with +.
        skipped += (skipped.empty() ? "" : ", ") + std::string("{\"name\": ") + json_string(k.name) +
                   ", \"reason\": " + json_string(k.reason) + "}";
    }
    // Counts whole programs by program_passes, not cases.
    int passing = 0;
    for (const Program& p : s.programs) passing += program_passes(s, p) ? 1 : 0;
    // options_json goes between the braces unescaped, so it must already hold valid JSON members,
    // or nothing. The class field is null outside class mode, which lets a script tell the two
    // modes apart.
    return "{\n  \"judge\": " + json_string("primora-judge " + s.version) +
           ",\n  \"reference\": " + json_string(VERSION_ID) + ",\n  \"seed\": " + std::to_string(s.seed) +
           ",\n  \"options\": {" + s.options_json + "},\n  \"box\": " + json_string(s.box) +
           ",\n  \"interrupted\": " + json_bool(s.interrupted) +
           ",\n  \"class\": " + (s.class_mode ? json_string(s.class_dir) : "null") +
           ",\n  \"programs_passed\": " + std::to_string(passing) + ",\n  \"skipped\": [" + skipped +
           "],\n  \"programs\": [" + programs + (programs.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace primora

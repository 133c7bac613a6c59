// What is judged, found in the layouts teachers have: a program, a source, a
// script, or a student's folder of them; and a class folder of such
// entries, every entry that is not graded listed with the reason.
#pragma once

#include <string>
#include <vector>

#include "judge/cli/options.h"
#include "judge/grading/session.h"

namespace primora {

struct EntryRules {
    std::vector<CompileRule> compile;
    std::string entry;  // --entry: the file to judge in a student's folder
    std::string root;   // the class folder's real path: nothing outside it is graded; "" for a program alone
};

// The rule that compiles the file name, nullptr for none.
const CompileRule* compile_rule(const std::vector<CompileRule>& rules, const std::string& name);

enum class Found { PROGRAM, CANNOT_START, SKIPPED };

// Makes p of the entry at path (a full path): a binary or script to run, the
// sources to compile, or, for a folder, what it holds. Sets p's name, path,
// args, sources and compile; with CANNOT_START its problem; with SKIPPED
// reason.
Found find_entry(const std::string& path, const std::string& name, const EntryRules& rules, Program& p,
                 std::string& reason);

// The entries of the class folder dir, sorted by name, into programs and
// skipped. Returns 0 or an errno value.
int list_class(const std::string& dir, const EntryRules& rules, std::vector<Program>& programs,
               std::vector<Skipped>& skipped);

// path made absolute against the working folder.
std::string full_path(const std::string& path);

}  // namespace primora

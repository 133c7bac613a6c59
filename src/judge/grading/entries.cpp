// The class layouts: a file directly in the class folder, or a folder for
// each student (a clone of each repository) that holds sources to compile,
// or one program; --entry picks one where there are several. A symlink
// whose target lies outside the class folder is never graded.

#include "judge/grading/entries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "judge/sandbox/program.h"

namespace primora {

namespace {

std::string extension_of(const std::string& name) {
    // Only the last dot counts, so "a.tar.gz" gives "gz". A leading dot marks a hidden name, not
    // an extension: ".profile" gives "", as does a name without a dot.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

std::string stem_of(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string real_path(const std::string& path) {
    // realpath resolves every symlink in the path. It fails for a missing target, and the empty
    // string returned then is treated by inside as lying outside.
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// Whether path's target lies inside root (or root is "").
bool inside(const std::string& root, const std::string& path) {
    if (root.empty()) return true;
    const std::string target = real_path(path);
    // The added slash stops a sibling from matching: with root "/srv/class", the target
    // "/srv/class2/a" is refused. root must itself be a real path, as it is compared with one.
    return !target.empty() && (target == root || target.rfind(root + "/", 0) == 0);
}

// An empty result can mean an empty folder or a failed open, so callers must check error. Hidden
// names are kept, and leaving them out is up to the caller.
std::vector<std::string> folder_names(const std::string& dir, int& error) {
    std::vector<std::string> names;
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) {
        error = errno;
        return names;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    error = 0;
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

Found found_file(const std::string& path, const std::string& name, const EntryRules& rules, Program& p) {
    // Compile rules are tried first, so a file with a matching extension is compiled even if it is
    // executable.
    if (const CompileRule* rule = compile_rule(rules.compile, name); rule != nullptr) {
        p.sources = {path};
        p.compile = rule->words;
        // name can hold folders when it comes from --entry: "src/main.c" gives "main". Without a
        // slash, npos + 1 wraps to 0 and the whole name is used.
        p.args = {stem_of(name.substr(name.rfind('/') + 1))};
        return Found::PROGRAM;
    }
    Launch launch;
    if (launch_file(path, name, launch, p.problem) != 0) {
        // The problem text is printed as it stands, so it has to bring its own line end.
        p.problem += "\n";
        return Found::CANNOT_START;
    }
    p.path = launch.path;
    p.args = launch.args;
    return Found::PROGRAM;
}

// A student's folder: its sources, all of one language, compiled together;
// else its one program; "main" wins among several.
Found found_folder(const std::string& dir, const EntryRules& rules, Program& p, std::string& reason) {
    int error = 0;
    const std::vector<std::string> names = folder_names(dir, error);
    if (error != 0) {
        reason = std::string("cannot read it: ") + std::strerror(error);
        return Found::SKIPPED;
    }
    std::vector<std::string> sources;
    std::vector<std::string> programs;
    std::vector<std::string> outside;
    const CompileRule* rule = nullptr;
    bool mixed = false;
    for (const std::string& name : names) {
        if (name[0] == '.') continue;
        std::string path = dir;
        path += '/';
        path += name;
        struct stat st {};
        // Subfolders are passed over here, so just the files directly in the student's folder are
        // considered.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // This comes before the file is sorted into sources or programs, so a link leading out is
        // neither compiled nor run. The names are kept to explain an otherwise empty result.
        if (!inside(rules.root, path)) {
            outside.push_back(name);
            continue;
        }
        if (const CompileRule* r = compile_rule(rules.compile, name); r != nullptr) {
            // The commands are compared, not the extensions, so two extensions that share one
            // command may be mixed. Comparing with the previous rule is enough, because mixed
            // never goes back to false.
            mixed = mixed || (rule != nullptr && r->words != rule->words);
            rule = r;
            sources.push_back(path);
        } else if (looks_like_program(path)) {
            programs.push_back(name);
        }
    }
    if (mixed) {
        reason = "sources in more than one language: --entry NAME picks the file to judge";
        return Found::SKIPPED;
    }
    // Sources win over programs, so a binary left beside them is ignored. rule cannot be null
    // here, since it is set whenever a source is added.
    if (!sources.empty()) {
        p.sources = sources;
        p.compile = rule->words;
        p.args = {"program"};
        return Found::PROGRAM;
    }
    if (programs.size() > 1) {
        // The names are sorted, so if both "main.py" and "main.sh" exist, the first of them is
        // taken.
        const auto main =
            std::find_if(programs.begin(), programs.end(), [](const std::string& n) { return stem_of(n) == "main"; });
        if (main == programs.end()) {
            reason = "several programs (" + joined(programs) + "): --entry NAME picks one";
            return Found::SKIPPED;
        }
        // The braces copy the string before the vector is replaced, so it does not matter that
        // main points into that vector.
        programs = {*main};
    }
    if (programs.empty()) {
        if (!outside.empty()) {
            reason = "symlink outside the class folder: " + joined(outside);
        } else {
            // names includes hidden entries, so a folder holding nothing but ".git" is reported as
            // having no program, not as empty.
            reason = names.empty() ? "empty folder" : "no program or source in it";
        }
        return Found::SKIPPED;
    }
    return found_file(dir + "/" + programs[0], programs[0], rules, p);
}

}  // namespace

std::string full_path(const std::string& path) {
    std::string relative = path;
    while (relative.size() > 2 && relative.compare(0, 2, "./") == 0) relative.erase(0, 2);
    if (relative.empty() || relative[0] == '/') return relative;
    std::string here(4096, '\0');
    while (getcwd(here.data(), here.size()) == nullptr && errno == ERANGE) here.resize(here.size() * 2);
    here.resize(std::strlen(here.c_str()));
    return here + "/" + relative;
}

const CompileRule* compile_rule(const std::vector<CompileRule>& rules, const std::string& name) {
    // Only the part after the last slash is looked at, so a dot in a folder's name, as in
    // "v1.2/run", is not taken for an extension.
    const std::string extension = extension_of(name.substr(name.rfind('/') + 1));
    if (extension.empty()) return nullptr;
    for (const CompileRule& rule : rules) {
        // The first matching rule wins. The pointer leads into the caller's vector and is valid
        // only while that vector is unchanged.
        if (rule.extension == extension) return &rule;
    }
    return nullptr;
}

Found find_entry(const std::string& path, const std::string& name, const EntryRules& rules, Program& p,
                 std::string& reason) {
    p.name = name;
    struct stat link {};
    // lstat looks at the link itself, where stat would already have followed it. A link that stays
    // inside root goes on and is treated like its target.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !inside(rules.root, path)) {
        reason = "symlink outside the class folder";
        return Found::SKIPPED;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        reason = std::string("cannot read it: ") + std::strerror(errno);
        return Found::SKIPPED;
    }
    if (S_ISDIR(st.st_mode)) {
        if (rules.entry.empty()) return found_folder(path, rules, p, reason);
        const std::string chosen = path + "/" + rules.entry;
        // st is reused and now describes the chosen file instead of the folder.
        if (stat(chosen.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            reason = "no file " + rules.entry + " in it (--entry)";
            return Found::SKIPPED;
        }
        // The chosen file need not be a link itself: a linked folder on the way to it can also
        // lead outside, and the resolved path shows that.
        if (!inside(rules.root, chosen)) {
            reason = "symlink outside the class folder: " + rules.entry;
            return Found::SKIPPED;
        }
        return found_file(chosen, rules.entry, rules, p);
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a file or a folder";
        return Found::SKIPPED;
    }
    return found_file(path, name, rules, p);
}

int list_class(const std::string& dir, const EntryRules& rules, std::vector<Program>& programs,
               std::vector<Skipped>& skipped) {
    int error = 0;
    const std::vector<std::string> names = folder_names(dir, error);
    if (error != 0) return error;
    for (const std::string& name : names) {
        // The path is built from rules.root, not from dir, so root has to be set to the real path
        // of the same folder.
        const std::string path = rules.root + "/" + name;
        if (name[0] == '.') {
            skipped.push_back({name, "hidden"});
            continue;
        }
        Program p;
        std::string reason;
        struct stat st {};
        // If stat fails, st stays zeroed and is not a regular file, so the entry passes the filter
        // below and find_entry gives the reason.
        const bool folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // A file directly in the folder must look like a program: the
        // teacher's notes are not.
        struct stat link {};
        const bool outside = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !inside(rules.root, path);
        // A link leading out also goes on to find_entry, so that it is skipped for that reason and
        // not for its extension. An executable file goes on whatever its extension.
        if (!outside && !folder && compile_rule(rules.compile, name) == nullptr && S_ISREG(st.st_mode) &&
            !looks_like_program(path) && access(path.c_str(), X_OK) != 0) {
            // "notes.txt" is listed as "unknown extension .txt", and "README" as "not a program".
            const std::string extension = extension_of(name);
            skipped.push_back({name, extension.empty() ? "not a program" : "unknown extension ." + extension});
            continue;
        }
        const Found found = find_entry(path, name, rules, p, reason);
        if (found == Found::SKIPPED) {
            skipped.push_back({name, reason});
            continue;
        }
        // Unlike a skipped entry, this one stays among the programs, with its problem already set
        // by find_entry.
        if (found == Found::CANNOT_START) p.status = ProgramStatus::CANNOT_START;
        programs.push_back(std::move(p));
    }
    return 0;
}

}  // namespace primora

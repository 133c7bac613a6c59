// --save's folder and files, and the early check of output files.

#include "judge/output/save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "judge/output/files.h"
#include "judge/output/texts.h"

namespace primora {

namespace {

// Keeps each saved case as a set of files that share a numbered stem and differ in their suffix.
// The folder is prepared first, which creates it if needed and deletes files whose names fit the
// saved pattern; then each case is written with its input, the expected results and the actual
// ones. The suffix table serves both steps: it tells which old files to delete and names the new
// ones, in the order in which the contents are listed.
constexpr const char* SUFFIXES[] = {".input",         ".expected.stdout", ".expected.stderr", ".expected.status",
                                    ".actual.stdout", ".actual.stderr",   ".actual.status"};

std::string file_stem(int number, const std::string& name) {
    char prefix[16];
    // Pads to three digits, so 7 gives "007-"; from 1000 on the number simply gets longer.
    std::snprintf(prefix, sizeof prefix, "%03d-", number);
    std::string stem = prefix;
    for (const char ch : name) {
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
            stem += ch;
        } else if (ch >= 'A' && ch <= 'Z') {
            stem += static_cast<char>(ch - 'A' + 'a');
        } else if (stem.back() != '-') {
            stem += '-';
        }
    }
    while (stem.back() == '-') stem.pop_back();
    return stem;
}

// A name that save_case gives: three or more digits, '-', a stem, a suffix.
bool is_saved_name(const std::string& name) {
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits < 3 || digits >= name.size() || name[digits] != '-') return false;
    for (const std::string suffix : SUFFIXES) {
        // Demands at least one character between the dash and the suffix: "001-a.input" matches,
        // "001-.input" does not.
        if (name.size() > digits + 1 + suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int prepare_save_dir(const std::string& dir) {
    // A name that exists already is accepted here; the checks below find out whether it is a
    // folder.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // Creating and deleting entries in a folder takes both write and search permission.
    if (access(dir.c_str(), W_OK | X_OK) != 0) return errno;
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) return errno;
    int error = 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // Leaves the user's other files alone, such as notes.txt.
        if (!is_saved_name(name)) continue;
        std::string path = dir;
        path += '/';
        path += name;
        // Keeps the first error but goes on deleting the rest.
        if (unlink(path.c_str()) != 0 && error == 0) error = errno;
    }
    closedir(folder);
    return error;
}

int save_case(const std::string& dir, int number, const Case& c, const RunOutcome& run, const Verdict& verdict,
              const VerdictSettings& settings) {
    const std::string stem = dir + "/" + file_stem(number, c.name);
    // Must stay in the order of SUFFIXES, since the loop pairs the two by index.
    const std::string contents[] = {
        c.input,
        c.expected.out,
        c.expected.err,
        "exit status " + std::to_string(c.expected.status) + "\n",
        run.out,
        run.err,
        describe_ending(verdict, settings) + "\n",
    };
    for (std::size_t k = 0; k < std::size(SUFFIXES); ++k) {
        const std::string& bytes = contents[k];
        // Contents of exactly SAVE_CAP bytes are written whole; longer ones are cut there and end
        // with a note that gives both sizes.
        const int error =
            bytes.size() <= SAVE_CAP
                ? write_file(stem + SUFFIXES[k], bytes)
                : write_file(stem + SUFFIXES[k], bytes.substr(0, SAVE_CAP) + "\n[primora-judge: cut here, after " +
                                                     std::to_string(SAVE_CAP) + " of " + std::to_string(bytes.size()) +
                                                     " bytes]\n");
        // Stops at the first failure; the files already written for this case stay.
        if (error != 0) return error;
    }
    return 0;
}

}  // namespace primora

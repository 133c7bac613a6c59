// The compile step: the command's words, one compile in a box, and a failed
// compile's messages.

#include "judge/sandbox/compile.h"

#include <sys/wait.h>

#include <cstring>

#include "judge/sandbox/box.h"

namespace primora {

// Turns a command text into checked words, then runs those words as one compile in a box. The
// split is a single pass over the characters that fills words even when it ends in an error, so
// the list counts only after a return of 0. compile_source repeats none of the checks: it reads
// words[0] for its message and so needs a list that passed them.
int split_compile_command(const std::string& text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < text.size() && (quote == 0 || std::strchr("\"\\$`", text[i + 1]))) {
            // Inside double quotes a backslash escapes only a double quote, a backslash, $ or a
            // backquote; before other characters it stays in the word. As the last character of
            // the text it is kept too.
            word += text[++i];
            in_word = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            // An opening quote already starts a word, so '' gives an empty word and a''b gives ab.
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // A run of blanks ends one word at most.
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quote != 0) {
        error = "--compile: a quote is not closed";
        return 2;
    }
    if (in_word) words.push_back(word);
    int sources = 0;
    int outputs = 0;
    for (const std::string& w : words) {
        sources += w == "{src}" ? 1 : 0;
        outputs += w == "{out}" ? 1 : 0;
        // -o{out} is refused here, since compile_source replaces only words that match exactly.
        if (w != "{src}" && w != "{out}" &&
            (w.find("{src}") != std::string::npos || w.find("{out}") != std::string::npos)) {
            error = "--compile: {src} and {out} must be words of their own, not part of '" + w + "'";
            return 2;
        }
    }
    if (words.empty() || words[0] == "{src}" || words[0] == "{out}" || sources == 0 || outputs == 0) {
        error = "--compile needs a compiler and both {src} and {out}, as in 'gcc -O2 -o {out} {src}'";
        return 2;
    }
    return 0;
}

Compiled compile_source(const std::vector<std::string>& words, const std::string& compiler_path,
                        const std::vector<std::string>& sources, const std::string& destination,
                        const RunLimits& limits) {
    std::vector<std::string> args;
    args.reserve(words.size() + sources.size());
    for (const std::string& w : words) {
        if (w == "{src}") {
            // Each source is an argument of its own, so blanks in a path do no harm: gcc -o {out}
            // {src} with a.c and b.c becomes gcc -o program a.c b.c.
            args.insert(args.end(), sources.begin(), sources.end());
        } else {
            args.push_back(w == "{out}" ? COMPILED_NAME : w);
        }
    }
    const KeptFile keep{COMPILED_NAME, destination};
    const RunOutcome run = run_program(compiler_path, args, "", limits, &keep);
    Compiled compiled;
    compiled.box_error = run.box_error;
    if (run.start_error != 0) {
        compiled.problem = "cannot start " + words[0] + ": " + std::strerror(run.start_error) + "\n";
    } else if (run.timed_out) {
        compiled.problem = "the compiler timed out\n";
    } else if (!WIFEXITED(run.wait_status) || WEXITSTATUS(run.wait_status) != 0) {
        // Standard output counts only when standard error is empty.
        compiled.problem = run.err.empty() ? run.out : run.err;
        if (compiled.problem.empty()) compiled.problem = "the compiler failed without a message\n";
        // The sources by the names the teacher knows, not the box's.
        for (const std::string& source : sources) {
            const std::string inside = path_in_box(source);
            for (std::size_t at = 0;
                 inside != source && (at = compiled.problem.find(inside, at)) != std::string::npos;) {
                compiled.problem.replace(at, inside.size(), source);
                // Continues behind the inserted path, which could itself contain the text searched
                // for and be replaced without end.
                at += source.size();
            }
        }
    } else if (run.keep_error != 0) {
        compiled.problem =
            std::string("the compiler wrote no ") + COMPILED_NAME + ": " + std::strerror(run.keep_error) + "\n";
    } else {
        // Reached only with exit status 0 and no error in keeping the program.
        compiled.ok = true;
    }
    return compiled;
}

}  // namespace primora

// The judge's own process, set up before it runs any case: its standard
// streams, SIGPIPE, and its end by a signal, which takes every case along.
// POSIX.
#pragma once

namespace primora {

// Prepares the judge's own process: ignores SIGPIPE, becomes a child
// subreaper where the system has them, and on SIGINT, SIGTERM or SIGHUP
// kills every running case, and what escaped from them, before it ends.
// Call it before starting any thread.
void prepare_judge_process();

// Whether the judge is being ended by a signal: cases that end from now on
// were killed by it, and their outcomes count for nothing.
bool terminating();

// What the termination thread does once every case is killed, before the
// judge ends by the signal: report, with the signal's number, what the run
// has so far.
void on_termination(void (*report)(int signal_number));

// Sets what the judge does once a signal has ended every case, before the
// signal ends the judge: cleanup runs on the termination thread.
void set_termination_cleanup(void (*cleanup)());

// Ends the judge by signal_number with its default action, as the shell
// then reports it (128 + the number where the action does not end it).
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace primora

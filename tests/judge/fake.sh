#!/usr/bin/env bash
# Fake solutions for the judge's tests: each mis-behaves in one way around
# the real reference (PRIMORA, or $PRIMORA), which the judge hands into its
# box as an argument. Usage: fake.sh MODE [PRIMORA]. Processes that must not
# outlive the judge sleep for 1000.$FAKE_TOKEN seconds, by which the test
# finds them.
[ -x "${2:-}" ] && PRIMORA=$2
case $1 in
    good) exec "$PRIMORA" ;;
    byte) "$PRIMORA" | sed '1s/je:/je;/'; exit "${PIPESTATUS[0]}" ;;
    no-newline) "$PRIMORA" | head -c -1; exit "${PIPESTATUS[0]}" ;;
    wrong-stream) "$PRIMORA" 3>&1 1>&2 2>&3 ;;
    status) "$PRIMORA"; exit $(($? + 1)) ;;
    lenient) tr -d '\r' | "$PRIMORA" ;;
    hang)
        sleep "1000.$FAKE_TOKEN" &
        setsid sleep "1000.$FAKE_TOKEN" &
        wait ;;
    escape) setsid sleep "1000.$FAKE_TOKEN" & exec "$PRIMORA" ;;
    crash) kill -SEGV $$ ;;
    # a rest of 20 digits or more loses its first digit, as from a wrong offset
    long-rest) "$PRIMORA" | sed -E 's/^(.* )?1 x [0-9]([0-9]{19,})$/\11 x \2/'; exit "${PIPESTATUS[0]}" ;;
    # reads past a NUL byte as if it were not there
    nul) tr -d '\000' | "$PRIMORA" ;;
    # the rest item without its "1 x ", wherever it is
    rest) "$PRIMORA" | sed -E 's/(^| x )1 x /\1/'; exit "${PIPESTATUS[0]}" ;;
    # wrong in the 189th line of output only: the long input's 95th number
    late) "$PRIMORA" | sed '189s/^/ /'; exit "${PIPESTATUS[0]}" ;;
    flood) exec yes ;;
    # right, but two seconds late on the input 1, 0: a run under way
    late-start) cat >"$HOME/in"; cmp -s "$HOME/in" - <<<$'1\n0' && sleep 2; exec "$PRIMORA" <"$HOME/in" ;;
    unread) exit 0 ;;
esac

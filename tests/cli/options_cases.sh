# The command line: -h wins over everything and shows argv[0] as started,
# other arguments are ignored, and a name containing "gener" generates.
# Sourced by run.sh; each line: check NAME STATUS STDIN STDOUT STDERR COMMAND...
help_for() {
    printf '%s\n' \
        "Generator and reference solution of the HW2b" \
        'Version $Id: primora 795 2022-02-12 12:56:16Z wk $' \
        "Usage:" \
        "$1 [-generate] [-h]" \
        "Generator is enabled by -generate argument and produce a random instance of the HW2b" \
        'Generator is also invoked if the program binary contains "gener" string, e.g., using symbolic link such as generate' \
        "Otherwise a reference solution expects the input and produces the output as it is required in the assigment of the 2b" \
        "-h prints this help message" \
        "" \
        "In a case of any troubles report them to the teachers together with the 'Version \$Id: primora 795 2022-02-12 12:56:16Z wk \$'"
}

check help 0 $'12\n0\n' "" "$(help_for ./primora)"$'\n' ./primora -h
check help_shows_name_as_started 0 "" "" "$(help_for "$work/primora")"$'\n' "$work/primora" -h
check help_wins_over_generate 0 "" "" "$(help_for ./primora)"$'\n' ./primora -h -generate
check help_wins_after_generate 0 "" "" "$(help_for ./primora)"$'\n' ./primora -generate -h
check help_wins_for_generator_name 0 "" "" "$(help_for ./generate)"$'\n' ./generate -h
check help_among_other_arguments 0 "" "" "$(help_for ./primora)"$'\n' ./primora x -h y -h
for arg in --help -H -generate=1 -hh generate ""; do
    check "ignored_argument_${arg:-empty}" 0 $'6\n0\n' $'Prvociselny rozklad cisla 6 je:\n2 x 3\n' "" ./primora "$arg"
done
check capital_G_is_no_generator 0 $'6\n0\n' $'Prvociselny rozklad cisla 6 je:\n2 x 3\n' "" \
    ./start_as ./Generate
check empty_program_name_runs_solver 0 $'6\n0\n' $'Prvociselny rozklad cisla 6 je:\n2 x 3\n' "" \
    ./start_as ""

# Generator mode, by argument and by a program name containing "gener": a
# random instance on standard output, banner and progress on standard error.
# Sourced by run.sh, after the patterns; each line: check_like NAME STATUS STDIN STDOUT STDERR COMMAND...
for run in 1 2 3; do
    check_like "generate_link_$run" 0 "" "$instance" "$progress" ./generate
    check_like "generate_argument_$run" 0 "" "$instance" "$progress" ./primora -generate
    check_like "generated_instance_solved_$run" 0 "" "$reports" "" \
        bash -c './generate 2>/dev/null | ./primora'
done
check_like generator_ignores_standard_input 0 $'rubbish\n' "$instance" "$progress" ./primora x -generate y
check_like generator_name_anywhere 0 "" "$instance" "$progress" ./start_as /tmp/my-generator

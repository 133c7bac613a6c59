# Solver mode: reports on standard output, the wrong-input message on
# standard error, status 0 at the zero line and 100 at a wrong line.
# Sourced by run.sh; each line: check NAME STATUS STDIN STDOUT STDERR COMMAND...
bad=$'Error: Chybny vstup!\n'
h() { printf 'Prvociselny rozklad cisla %s je:\n' "$1"; }

check twelve 0 $'12\n0\n' "$(h 12)"$'\n2^2 x 3\n' "" ./primora
check one_has_its_own_line 0 $'1\n0\n' "$(h 1)"$'\n1\n' "" ./primora
check zero_alone_writes_nothing 0 $'0\n' "" "" ./primora
check zeros_end_the_input 0 $'00\n' "" "" ./primora
check nothing_read_after_zero 0 $'0\nrubbish' "" "" ./primora
check several_numbers 0 $'360\n7\n0\n' "$(h 360)"$'\n2^3 x 3^2 x 5\n'"$(h 7)"$'\n7\n' "" ./primora
check leading_zeros_kept_in_header 0 $'007\n0\n' "$(h 007)"$'\n7\n' "" ./primora
check one_million 0 $'1000000\n0\n' "$(h 1000000)"$'\n2^6 x 5^6\n' "" ./primora
check largest_prime_below_limit 0 $'999983\n0\n' "$(h 999983)"$'\n999983\n' "" ./primora
check prime_power_near_limit 0 $'999966000289\n0\n' "$(h 999966000289)"$'\n999983^2\n' "" ./primora
check smooth_98_digits 0 \
    $'50158654996401141649751556602469292291083491456464453956038849008258150997152182187648655032418048\n0\n' \
    "$(h 50158654996401141649751556602469292291083491456464453956038849008258150997152182187648655032418048)"$'\n2^8 x 900169 x 900331 x 900761 x 901093 x 901717 x 901751 x 902563 x 903359 x 903841 x 904531 x 904681 x 904693 x 904903 x 905209 x 905213 x 905507\n' \
    "" ./primora

# The rest: a prime factor of a million or more, or a 1 behind leading zeros.
check rest_alone 0 $'1000003\n0\n' "$(h 1000003)"$'\n1 x 1000003\n' "" ./primora
check rest_of_leading_zero_one 0 $'01\n0\n' "$(h 01)"$'\n1 x 01\n' "" ./primora
check rest_after_one_factor 0 $'2000006\n0\n' "$(h 2000006)"$'\n2 x 1 x 1000003\n' "" ./primora
check rest_after_factors 0 $'30000180000270\n0\n' "$(h 30000180000270)"$'\n2 x 3 x 5 x 1 x 1000006000009\n' "" ./primora
check rest_after_factor_ending_in_7 0 $'277000831\n0\n' "$(h 277000831)"$'\n277 x 1 x 1000003\n' "" ./primora

# Wrong lines: reports of the earlier numbers stay, then the message.
check end_of_input_without_zero 100 $'12\n' "$(h 12)"$'\n2^2 x 3\n' "$bad" ./primora
check empty_input 100 "" "" "$bad" ./primora
check zero_without_newline 100 '0' "" "$bad" ./primora
check trailing_space 100 $'12 \n0\n' "" "$bad" ./primora
check leading_space 100 $' 12\n0\n' "" "$bad" ./primora
check carriage_return 100 $'12\r\n0\n' "" "$bad" ./primora
check sign 100 $'-5\n0\n' "" "$bad" ./primora
check letter 100 $'12a\n0\n' "" "$bad" ./primora
check empty_line 100 $'\n0\n' "" "$bad" ./primora
check wrong_line_after_reports 100 $'4\nx\n5\n0\n' "$(h 4)"$'\n2^2\n' "$bad" ./primora
# Into one pipe or file the unbuffered message comes before the buffered reports.
check message_before_buffered_reports 100 $'4\nx\n' "$bad$(h 4)"$'\n2^2\n' "" bash -c './primora 2>&1'
check hundred_digits_accepted 0 "$(printf '1%.0s' {1..100})"$'\n0\n' \
    "$(h "$(printf '1%.0s' {1..100})")"$'\n11 x 41 x 101 x 251 x 271 x 3541 x 5051 x 9091 x 21401 x 25601 x 27961 x 60101 x 1 x 2395389906608006681338866725087523952938411545406004765715101\n' \
    "" ./primora
check hundred_and_one_digits_rejected 100 "$(printf '1%.0s' {1..101})"$'\n0\n' "" "$bad" ./primora

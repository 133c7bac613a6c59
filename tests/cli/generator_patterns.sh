# Patterns of the generator's random output, whole-stream extended regular
# expressions for check_like. Sourced by run.sh before the cases that use them.
instance=$'([1-9][0-9]{11,97}\n){1,5}0\n'
progress=$'Generate a random instance for HW2b\nGenerate (1 possibly large number\\.+1|[2-5] possibly large numbers(\\.+[1-5]){2,5})\n'
reports=$'(Prvociselny rozklad cisla [1-9][0-9]{11,97} je:\n[0-9]+(\\^[0-9]+)?( x [0-9]+(\\^[0-9]+)?)*\n){1,5}'


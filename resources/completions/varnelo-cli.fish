# fish completion for varnelo-cli: its options, the filler kinds after -k,
# the units after --unit, and file names for the inputs and after -o.

complete -c varnelo-cli -s h -l help -d 'Print the help and exit'
complete -c varnelo-cli -l version -d 'Print the version and exit'
complete -c varnelo-cli -s k -l kind -x -a 'digit lower upper mixed' -d 'Filler kind'
complete -c varnelo-cli -l unit -x -a 'grapheme code-point' -d 'What one filler follows'
complete -c varnelo-cli -l keep-lines -d 'Interleave or restore each line on its own'
complete -c varnelo-cli -l seed -x -d 'Seed for reproducible output (0 to 18446744073709551615)'
complete -c varnelo-cli -l restore -d 'Take the fillers out of an interleaved text'
complete -c varnelo-cli -s o -l output -r -F -d 'Write to a file, replaced only when all succeeded'

# Maps the registered design with the stages of a small flow, writes the result to
# mapped.qdb and prints its summary.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
logical_drc $c
trim $c
cover $c 4
write_qdm $c mapped.qdb
delete_cct $c
delete_factory $f
puts [exec $env(QDMTOOL) summary mapped.qdb]

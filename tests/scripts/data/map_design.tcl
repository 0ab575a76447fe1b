# Maps the registered design with the stages of a small flow and writes the result to
# mapped.qdb.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
logical_drc $c
trim $c
cover $c 4
write_qdm $c mapped.qdb
delete_cct $c
delete_factory $f

#@ args: --design counter.qdb --output earlier.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ show: earlier.qdb named.qdb
#@ limit: 4
# A named write whose save fails moves no older file of the working name.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
write_qdm $c named.qdb

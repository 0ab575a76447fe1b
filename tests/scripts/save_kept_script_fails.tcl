#@ args: --design counter.qdb --output earlier.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ show: earlier.qdb
# A script that fails after reading and trimming the design saves nothing.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
trim $c
trimm $c

#@ args: --design counter.qdb --output earlier.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ show: earlier.qdb
# A run ended by a fatal message saves nothing.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
read_qdm $c

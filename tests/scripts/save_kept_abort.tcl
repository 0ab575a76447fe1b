#@ args: --design counter.qdb --output earlier.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ show: earlier.qdb
# An aborted run saves nothing.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
test_error
abort_on_error

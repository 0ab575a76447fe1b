#@ args: --design counter.qdb --output nodir/out.qdb
#@ copy: ../../examples/counter/counter.qdb

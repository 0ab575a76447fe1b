#@ args: --design counter.qdb --output earlier.qdb -i
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ show: earlier.qdb

#@ args: --design counter.qdb --output earlier.qdb
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ show: earlier.qdb
#@ limit: 4 kill

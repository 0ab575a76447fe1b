#@ args: --design counter.qdb
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb counter_map.qdb

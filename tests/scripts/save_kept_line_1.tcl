#@ args: --design counter.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter_map.qdb
nosuch

#@ args: --design counter.qdb
#@ env: VOR_MAP_NO_TS_ANNOTATE=1
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb counter_map.qdb

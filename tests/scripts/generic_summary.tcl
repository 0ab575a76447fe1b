#@ args: --design counter.qdb --output work.qdb -s @SRC@/data/generic_summary.tcl
#@ env: QDMTOOL=@B@/bin/qdmtool
#@ env: MAPPED=named.qdb
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb named.qdb work.qdb

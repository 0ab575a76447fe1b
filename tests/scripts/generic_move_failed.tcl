#@ args: --design counter.qdb --output work.qdb -s @SRC@/data/generic_summary.tcl
#@ env: QDMTOOL=@B@/bin/qdmtool
#@ env: MAPPED=nodir/named.qdb
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb work.qdb

#@ args: --design counter.qdb -s @SRC@/../../examples/counter/dump.tcl
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb

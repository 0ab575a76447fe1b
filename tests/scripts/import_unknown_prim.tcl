#@ args: --design unknown_prim.qdb -s @SRC@/data/read_design.tcl
#@ copy: data/unknown_prim.qdb

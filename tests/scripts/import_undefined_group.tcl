#@ args: --design undefined_group.qdb -s @SRC@/data/read_design.tcl
#@ copy: data/undefined_group.qdb
#@ show: undefined_group.qdb

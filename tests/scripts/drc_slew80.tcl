#@ args: --design slew80.qdb -s @SRC@/data/read_design_drc.tcl
#@ copy: data/slew80.qdb
#@ show: slew80.qdb

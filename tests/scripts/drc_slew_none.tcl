#@ args: --design slew_none.qdb -s @SRC@/data/read_design_drc.tcl
#@ copy: data/slew_none.qdb
#@ show: slew_none.qdb

#@ args: --design padless.qdb -s @SRC@/data/map_design.tcl
#@ copy: data/padless.qdb
#@ summary: mapped.qdb

#@ args: --design port_kinds.qdb -s @SRC@/data/map_design.tcl
#@ copy: data/port_kinds.qdb
#@ summary: mapped.qdb

#@ args: --design prim_pins.qdb -s @SRC@/data/read_design.tcl
#@ copy: data/prim_pins.qdb

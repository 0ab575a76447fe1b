#@ args: --design refused_blocks.qdb -s @SRC@/data/read_design.tcl
#@ copy: data/refused_blocks.qdb
#@ show: refused_blocks.qdb

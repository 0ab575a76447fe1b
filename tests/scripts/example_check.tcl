#@ args: -s @SRC@/../../examples/check.tcl
#@ show: dbg.txt

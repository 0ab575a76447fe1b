#@ args: -s @SRC@/../../examples/first.tcl

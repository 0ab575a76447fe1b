#@ args: -cl 4 -s @SRC@/../../examples/cover.tcl
#@ show: covered.mmm

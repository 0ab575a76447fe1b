#@ args: -s @SRC@/../../examples/map_stages.tcl
#@ show: mapped.mmm

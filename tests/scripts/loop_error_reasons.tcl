#@ args: -i
#@ copy: data/sourced_bad.tcl

#@ args: -s missing.tcl

#@ args: -s x.tcl stray

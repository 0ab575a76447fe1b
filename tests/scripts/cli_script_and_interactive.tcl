#@ args: -s a.tcl -i

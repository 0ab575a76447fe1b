#@ args: -s self.tcl
#@ copy: data/self.tcl

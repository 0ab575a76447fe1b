source self.tcl

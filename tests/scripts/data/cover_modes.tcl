# The cover of a small netlist with the LUT size and mode of the host's switches:
# the look-up tables it leaves, one a line.
set cct [create_doodle]
read_cct $cct [file join [file dirname [info script]] cover_modes.mmm]
cover $cct
write_cct $cct covered.mmm
set f [open covered.mmm]
foreach line [split [read $f] \n] {
    if {[string match *MM_LUT_FRAG* $line]} {
        puts [string trim $line]
    }
}
close $f

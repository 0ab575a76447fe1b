# Covers the 4-bit ripple-carry adder of cover.mmm with look-up tables of the size
# the host's -cl gives (and the mode of -cm), and writes the result to covered.mmm in
# the current folder; from a scratch folder, with KOR the checkout:
#     kormap -cl 4 -cm speed -s $KOR/examples/cover.tcl
set cct [create_doodle]
read_cct $cct [file join [file dirname [info script]] cover.mmm]
cover $cct
write_cct $cct covered.mmm

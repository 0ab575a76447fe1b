#@ args: -cl 4 -cm fast -s @SRC@/data/cover_modes.tcl

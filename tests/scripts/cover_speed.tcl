#@ args: -cl 4 -cm speed -s @SRC@/data/cover_modes.tcl

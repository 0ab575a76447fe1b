# The first run: maps a design and keeps its result as the guide of later runs.
#
#   kormap --device TGOOD --design d1.qdb --output g1.lnm -s map.tcl
#
# The mapped design is saved as g1.lnm: a later run given "-gf g1.wcd" (or any
# other extension) looks for the guide under the same name with ".lnm".
set f [create_factory]
set c [create_cct $f]
read_qdm $c
trim $c
process_lutmaps $c
cover $c 4
write_qdm $c

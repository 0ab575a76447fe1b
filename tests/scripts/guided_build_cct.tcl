# Guided mapping of a design that the script imports itself: no design is
# registered with the run, so the target is the circuit's own logical design.
set f [create_factory]
set c [create_cct $f]
build_cct $c d2.qdb
do_base_guide $c $f
cover $c 4
guide_report $c
write_qdm $c

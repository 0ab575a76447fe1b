# The mapping stages in their order on the small design of map_stages.mmm (a
# 6-input table, a buffer chain and an inverter, an unobserved cone, a constant,
# flip-flops with an unconnected clock enable, pads, a user look-up-table map);
# the result is written to mapped.mmm in the current folder; from a scratch folder,
# with KOR the checkout:
#     kormap -s $KOR/examples/map_stages.tcl
set f [create_factory]
set c [create_cct $f]
read_cct $c [file join [file dirname [info script]] map_stages.mmm]
logical_drc $c
set_no_clip $c
trim $c
gather_constants $c
push_bufinv $c
process_lutmaps $c
decompose_cct $c 4 4
cover $c 4
tie_off $c
abort_on_error
write_cct $c mapped.mmm
delete_cct $c
delete_factory $f

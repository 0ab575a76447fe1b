#@ copy: data/lutmap_shared.mmm
#@ show: out.mmm
set c [create_doodle]
read_cct $c lutmap_shared.mmm
simulate_cct $c
process_lutmaps $c
write_cct $c out.mmm

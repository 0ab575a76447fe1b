#@ copy: data/lutmap_valid.mmm
#@ show: out.mmm
set c [create_doodle]
read_cct $c lutmap_valid.mmm
simulate_cct $c
process_lutmaps $c
process_lutmaps $c
write_cct $c out.mmm

#@ copy: data/lutmap_overlap.mmm
#@ show: out.mmm
set c [create_doodle]
read_cct $c lutmap_overlap.mmm
simulate_cct $c
process_lutmaps $c
write_cct $c out.mmm

#@ copy: data/stages.mmm
#@ show: trimmed.mmm
# Trims the unobserved cone and the constant source, gathers the constants and
# pushes the buffers and the inverter.
set c [create_doodle]
read_cct $c stages.mmm
trim $c
gather_constants $c
push_bufinv $c
write_cct $c trimmed.mmm

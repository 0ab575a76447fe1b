#@ copy: data/wide.mmm
#@ show: decomposed.mmm
# Splits the 10-input table t into t/1.0 and t/1.4; a to limit of 1 is refused.
set c [create_doodle]
read_cct $c wide.mmm
decompose_cct $c 4 4
puts [catch {decompose_cct $c 4 1}]
write_cct $c decomposed.mmm

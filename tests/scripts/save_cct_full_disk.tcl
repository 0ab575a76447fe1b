#@ copy: ../../examples/cover.mmm data/earlier.mmm
#@ show: earlier.mmm
#@ limit: 4
# A circuit dump that does not fit leaves the earlier dump whole.
set c [create_doodle]
read_cct $c cover.mmm
write_cct $c earlier.mmm

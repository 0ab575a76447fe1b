# A circuit dump that does not fit leaves the earlier dump whole.
set c [create_doodle]
read_cct $c cover.mmm
write_cct $c earlier.mmm

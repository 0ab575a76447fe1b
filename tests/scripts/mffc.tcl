set c [create_doodle]
read_cct $c mffc.mmm
puts [dev_mffc $c d]
puts [dev_mffc $c d2]

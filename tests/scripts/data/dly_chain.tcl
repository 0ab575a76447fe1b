set c [create_doodle]
read_cct $c dly_chain.mmm
puts [dev_delay $c chain]

# With KOR_CHECK set, a command that leaves a circuit broken ends the run, named.
set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct
puts "read"
dev_corrupt $cct ff0
puts "not reached"

# Reads the registered logical design and checks it.
set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct
logical_drc $cct

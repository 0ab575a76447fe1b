# Reads the registered logical design into a new circuit.
set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct

# A run ended by a fatal message saves nothing.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
read_qdm $c

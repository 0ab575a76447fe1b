set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct
write_qdm $cct named.qdb
write_qdm $cct

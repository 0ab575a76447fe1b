# A named write whose save fails moves no older file of the working name.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
write_qdm $c named.qdb

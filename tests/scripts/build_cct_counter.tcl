#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb out.qdb mapexp.qdm
set factory [create_factory]
set cct [create_cct $factory]
build_cct $cct counter.qdb
write_lnm $cct out.qdb
delete_cct $cct
delete_factory $factory

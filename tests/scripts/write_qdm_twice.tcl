#@ args: --design counter.qdb --output work.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb named.qdb work.qdb
set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct
write_qdm $cct named.qdb
write_qdm $cct

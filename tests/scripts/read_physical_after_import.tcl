#@ args: --design counter.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb
#@ show: counter.qdb
set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct
read_physical $cct

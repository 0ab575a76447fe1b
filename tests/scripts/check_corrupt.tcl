#@ args: --device TCHECK --design counter.qdb -s @SCRIPT@
#@ env: KOR_DEVICE_PATH=/nonexistent:@B@/tests/devmod
#@ env: KOR_CHECK=1
#@ copy: ../../examples/counter/counter.qdb
# With KOR_CHECK set, a command that leaves a circuit broken ends the run, named.
set factory [create_factory]
set cct [create_cct $factory]
read_qdm $cct
puts "read"
dev_corrupt $cct ff0
puts "not reached"

#@ args: --design counter.qdb --output earlier.qdb -s @SCRIPT@
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ env: KOR_RAISE=TERM named.mmm
#@ preload: @B@/lib/raise_in_save.so
#@ show: earlier.qdb
#@ files:
# SIGTERM as a named write of the script ends: neither it nor the result is saved.
set f [create_factory]
set c [create_cct $f]
read_qdm $c
write_cct $c named.mmm

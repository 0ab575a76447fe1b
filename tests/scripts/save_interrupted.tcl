#@ args: --design counter.qdb --output earlier.qdb
#@ copy: ../../examples/counter/counter.qdb data/earlier.qdb
#@ env: KOR_RAISE=INT earlier.qdb
#@ preload: @B@/lib/raise_in_save.so
#@ show: earlier.qdb
#@ files:

#@ env: KOR_RAISE=HUP named.mmm
#@ preload: @B@/lib/raise_in_save.so
#@ files:
# A run without a design has no result to speak of.
set f [create_factory]
set c [create_cct $f]
write_cct $c named.mmm

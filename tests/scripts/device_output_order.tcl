#@ args: --device tgood -s @SCRIPT@
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
puts -nonewline "before "
puts [dev_ping]
dev_ping
puts after

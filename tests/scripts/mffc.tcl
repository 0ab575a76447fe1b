#@ args: --device TGOOD -s @SCRIPT@
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ copy: data/mffc.mmm
set c [create_doodle]
read_cct $c mffc.mmm
puts [dev_mffc $c d]
puts [dev_mffc $c d2]

#@ args: --device TGOOD -s @SCRIPT@
#@ env: KOR_DEVICE_PATH=@B@/tests/devmod
#@ copy: data/mffc.mmm
set c [create_doodle]
read_cct $c mffc.mmm
puts "unknown circuit: [catch {dev_delay 99 chain}] [catch {dev_mffc 99 d}]"
puts "unknown signal: [catch {dev_mffc $c nosuch}]"
puts "not a flip-flop input: [dev_mffc $c x]"
puts "word count: [catch {dev_delay $c}] [catch {dev_mffc $c d extra}]"
puts "largest: [dev_delay $c cones]"

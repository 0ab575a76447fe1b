set d [create_doodle]
puts "doodle $d"
cover $d 99
puts never

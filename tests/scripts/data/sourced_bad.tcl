puts "inside the failing script"
dumpf 0

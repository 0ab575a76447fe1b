puts "inside the sourced script"

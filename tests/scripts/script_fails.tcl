nosuch
puts never

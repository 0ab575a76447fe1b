puts -nonewline "before "
puts [dev_ping]
dev_ping
puts after

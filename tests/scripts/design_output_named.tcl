puts [file exists out.qdb]

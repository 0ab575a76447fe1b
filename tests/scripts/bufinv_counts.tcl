#@ args: -i
#@ copy: data/bufinv.mmm

#@ args: -i
#@ copy: data/luts.mmm

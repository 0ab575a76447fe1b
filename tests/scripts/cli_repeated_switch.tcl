#@ args: -cl 4 -u -cl 5

#@ args:

#@ env: KOR_DEVICE_PATH=@SRC@/../circuit/data/noview
create_factory

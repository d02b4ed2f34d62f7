# The Windows floor: a program making the same CryptoAPI calls with nothing
# around them, built by the same toolchain as the tool.
# bench/run.sh, run from the Linux tree, times it against randexit.exe under Wine.
add_executable(bench_floor_windows EXCLUDE_FROM_ALL floor_windows.c)
target_link_libraries(bench_floor_windows PRIVATE advapi32)
target_link_options(bench_floor_windows PRIVATE -municode -s)

# The Linux tool against its floors, with the timing and memory helpers and
# the run itself (bench/run.sh), on the machine that builds it. The sanitizers
# would measure themselves, and a cross build's programs run under qemu-user,
# whose cost is no benchmark of theirs (the no-libc floor is x86-64 code too).
if(RANDEXIT_SANITIZE OR CMAKE_CROSSCOMPILING)
    return()
endif()

# The physical limit: no C library, its own _start (floor_nolibc.c).
add_executable(bench_floor_nolibc EXCLUDE_FROM_ALL floor_nolibc.c)
target_compile_options(bench_floor_nolibc PRIVATE -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables)
# -static-pie as a link item, after CMake's own -pie: the driver obeys the last.
target_link_options(bench_floor_nolibc PRIVATE -nostdlib -s)
target_link_libraries(bench_floor_nolibc PRIVATE -static-pie)

# The same work in plain C (floor.c), linked as the tool is: musl static-pie
# where the tool is, else glibc dynamically; and always a glibc static-pie one,
# which shows what glibc's start-up costs.
add_executable(bench_floor_c EXCLUDE_FROM_ALL floor.c)
target_link_libraries(bench_floor_c PRIVATE randexit_libc)
target_link_options(bench_floor_c PRIVATE -s)
add_executable(bench_floor_glibc EXCLUDE_FROM_ALL floor.c)
target_link_libraries(bench_floor_glibc PRIVATE -static-pie)
target_link_options(bench_floor_glibc PRIVATE -s)

add_executable(bench_round_robin EXCLUDE_FROM_ALL round_robin.c)
add_executable(bench_exit_rss EXCLUDE_FROM_ALL exit_rss.c)

add_custom_target(bench
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/run.sh" "$<TARGET_FILE:randexit>" "$<TARGET_FILE:bench_floor_nolibc>"
            "$<TARGET_FILE:bench_floor_c>" "$<TARGET_PROPERTY:randexit_libc,RANDEXIT_LIBC>"
            "$<TARGET_PROPERTY:randexit_libc,RANDEXIT_LINKING>" "$<TARGET_FILE:bench_floor_glibc>"
            "$<TARGET_FILE:bench_round_robin>" "$<TARGET_FILE:bench_exit_rss>" "${PROJECT_BINARY_DIR}/bench"
    DEPENDS randexit bench_floor_nolibc bench_floor_c bench_floor_glibc bench_round_robin bench_exit_rss
    USES_TERMINAL VERBATIM)

ach_area(stats DEPS base progress lang pack hook)

# The pass scans up to 128 MiB word by word; its loops vectorise only at -O3 (never -ffast-math:
# the percentages are compared exactly).
set_source_files_properties(${ACH_ROOT}/src/stats/stats_pass.cpp PROPERTIES COMPILE_OPTIONS "-O3")

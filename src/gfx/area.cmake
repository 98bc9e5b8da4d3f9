ach_area(gfx DEPS base)

# The drawing loops need -O3 to vectorise, and -fno-trapping-math so GCC turns float min/max clamps
# into vector min/max instead of compare-and-branch. Never -ffast-math: screens rely on exact IEEE
# results. Flags are per file so the other gfx files keep theirs; add a file here to opt in.
set(ach_gfx_fast_files
  ${ACH_ROOT}/src/gfx/canvas.cpp
  ${ACH_ROOT}/src/gfx/shapes.cpp
  ${ACH_ROOT}/src/gfx/row_spans.cpp
  ${ACH_ROOT}/src/gfx/frame.cpp
  ${ACH_ROOT}/src/gfx/backdrop.cpp)
foreach(f IN LISTS ach_gfx_fast_files)
  if(EXISTS ${f})
    set_source_files_properties(${f} PROPERTIES COMPILE_OPTIONS "-O3;-fno-trapping-math")
  endif()
endforeach()

# The backdrop's rows use AVX where the processor has it. GCC for Windows cannot align the stack for
# 32-byte registers it spills, so that file is assembled with unaligned vector moves throughout.
if(WIN32)
  set_property(SOURCE ${ACH_ROOT}/src/gfx/backdrop.cpp ${ACH_ROOT}/src/gfx/image.cpp APPEND PROPERTY COMPILE_OPTIONS
               "-Wa,-muse-unaligned-vector-move")
endif()

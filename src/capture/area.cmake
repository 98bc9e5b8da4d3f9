# Souvenirs: a picture of the game at every unlock. The naming, the queue and worker and the PNG
# encoder are portable; reading the screen is capture_win.cpp.
ach_area(capture DEPS base gfx progress WIN_LIBS user32 gdi32)

# The match search and the row filters run over every byte of a 4K picture; -O3 for them in every
# build, so the worker's time stays small even in the workbench.
set_source_files_properties(${ACH_ROOT}/src/capture/deflate.cpp ${ACH_ROOT}/src/capture/png_encode.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3")

# The tests read the files back with decoders that are not ours: zlib and libpng in the workbench,
# the system's imaging component (the pack area's decoder) under Wine.
if(TARGET test_capture)
  if(ACH_WIN)
    target_link_libraries(test_capture PRIVATE ach_pack)
  else()
    target_link_libraries(test_capture PRIVATE png z)
  endif()
endif()

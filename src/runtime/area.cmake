ach_area(runtime DEPS base progress hook input block settings lang pack sound win skin ui gfx stats saves list capture)

# The souvenir tests read the files back with a decoder that is not ours: libpng in the workbench,
# the system's imaging component under Wine.
if(TARGET test_runtime AND NOT ACH_WIN)
  target_link_libraries(test_runtime PRIVATE png z)
endif()

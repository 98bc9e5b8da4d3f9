ach_area(ui DEPS base gfx text skin lang)

# The toast redraws every frame of its first second; its drawing is shape-bound like gfx's.
foreach(f toast.cpp toast_effects.cpp toast_glyphs.cpp)
  if(EXISTS ${ACH_ROOT}/src/ui/${f})
    set_source_files_properties(${ACH_ROOT}/src/ui/${f} PROPERTIES COMPILE_OPTIONS "-O2")
  endif()
endforeach()

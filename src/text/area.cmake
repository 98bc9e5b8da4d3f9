ach_area(text DEPS gfx base WIN_LIBS gdi32)

# The mask blend runs per glyph pixel on every frame; it vectorises only with these flags (never
# -ffast-math: the screens rely on exact IEEE results).
set_source_files_properties(${ACH_ROOT}/src/text/text.cpp PROPERTIES COMPILE_OPTIONS "-O3;-fno-trapping-math")

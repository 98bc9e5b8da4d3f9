ach_area(pack DEPS base lang WIN_LIBS ole32 oleaut32 uuid windowscodecs)

# The built-in pack files and icons are compiled in, so the library needs nothing beside it.
file(GLOB ach_pack_data CONFIGURE_DEPENDS ${ACH_ROOT}/data/*.ini ${ACH_ROOT}/data/*.tsv
     ${ACH_ROOT}/data/icons/*.png)
add_custom_command(
  OUTPUT ${ACH_GENERATED}/pack_builtin_data.cpp
  COMMAND ${CMAKE_COMMAND} -DDATA_DIR=${ACH_ROOT}/data -DOUT=${ACH_GENERATED}/pack_builtin_data.cpp
          -P ${ACH_ROOT}/src/pack/embed.cmake
  DEPENDS ${ach_pack_data} ${ACH_ROOT}/src/pack/embed.cmake
  COMMENT "Embedding the built-in pack"
  VERBATIM)
target_sources(ach_pack PRIVATE ${ACH_GENERATED}/pack_builtin_data.cpp)

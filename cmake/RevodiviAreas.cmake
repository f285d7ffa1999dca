# Adds each listed directory that has a CMakeLists.txt. Areas appear as they
# are built, so the tree stays configurable while one is still missing.
macro(revodivi_add_areas)
  foreach(area IN ITEMS ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
      add_subdirectory(${area})
    endif()
  endforeach()
endmacro()

# Adds each listed directory that has a CMakeLists.txt. Areas appear as they
# are built, so the tree stays configurable while one is still missing.
# REVODIVI_SKIP_AREAS (a list of area paths, e.g. "terminal/domain") leaves
# areas out of a developer's build tree while they are being reworked.
set(REVODIVI_SKIP_AREAS "" CACHE STRING "Area directories to leave out of this build tree")

macro(revodivi_add_areas)
  foreach(area IN ITEMS ${ARGN})
    file(RELATIVE_PATH _revodivi_area_path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${area})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt
       AND NOT _revodivi_area_path IN_LIST REVODIVI_SKIP_AREAS)
      add_subdirectory(${area})
    endif()
  endforeach()
endmacro()

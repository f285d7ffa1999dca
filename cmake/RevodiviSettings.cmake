# Build-time settings of the terminal. Each has a development override read
# at run time from the environment variable named beside it (see README.md).
set(REVODIVI_BACKEND_URL "" CACHE STRING "Backend base URL (override: REVODIVI_BACKEND_URL)")
set(REVODIVI_ANON_KEY "" CACHE STRING "Backend anonymous public key (override: REVODIVI_ANON_KEY)")
set(REVODIVI_UPDATE_ENDPOINT "" CACHE STRING
  "Release manifest URL; empty means the backend URL + the public release path (override: REVODIVI_UPDATE_ENDPOINT)")
set(REVODIVI_RELEASE_PUBLIC_KEY "" CACHE STRING "minisign public key of releases (override: REVODIVI_RELEASE_PUBLIC_KEY)")
set(REVODIVI_PACKAGE_KIND "" CACHE STRING "Package kind recorded in the build, such as app (empty: none)")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/revodivi/build_settings.h @ONLY)
add_library(revodivi_build_settings INTERFACE)
target_include_directories(revodivi_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

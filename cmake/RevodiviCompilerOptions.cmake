# Warnings apply to our own targets only, through revodivi_target_defaults().
add_library(revodivi_warnings INTERFACE)
target_compile_options(revodivi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  # Designated initializers leave members at their defaults on purpose.
  -Wno-missing-field-initializers)
if(REVODIVI_SANITIZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's flow analysis sees the sanitizers' checks and reports uninitialised
  # reads inside the standard library that are not there (std::regex,
  # std::function); the sanitizers themselves catch the real ones.
  target_compile_options(revodivi_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
if(REVODIVI_WARNINGS_AS_ERRORS)
  target_compile_options(revodivi_warnings INTERFACE -Werror)
endif()

if(REVODIVI_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The libFuzzer build instruments the whole tree for coverage and the
# sanitizers; only the fuzz executables link libFuzzer's own main.
if(REVODIVI_FUZZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # libstdc++ 12 offers <expected> only where __cpp_concepts is at least
  # 202002, and clang 16 still reports 201907 although it implements what
  # <expected> needs (conditionally trivial special members, P0848).
  add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined)
endif()

if(REVODIVI_HARDENING)
  add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro,-z,now)
endif()

function(revodivi_target_defaults target)
  target_link_libraries(${target} PRIVATE revodivi_warnings)
  if(REVODIVI_DEVELOPMENT)
    target_compile_definitions(${target} PRIVATE REVODIVI_DEVELOPMENT=1)
  endif()
endfunction()

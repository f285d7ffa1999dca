# Warnings apply to our own targets only, through revodivi_target_defaults().
add_library(revodivi_warnings INTERFACE)
target_compile_options(revodivi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  # Designated initializers leave members at their defaults on purpose.
  -Wno-missing-field-initializers)
if(REVODIVI_WARNINGS_AS_ERRORS)
  target_compile_options(revodivi_warnings INTERFACE -Werror)
endif()

if(REVODIVI_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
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

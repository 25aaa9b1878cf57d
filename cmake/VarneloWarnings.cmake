# Strict warnings for every target of the project; errors when VARNELO_WERROR is on.
function(varnelo_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(VARNELO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

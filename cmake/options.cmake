# Build switches shared by every target.
#   NERVATERM_WERROR    turn warnings into errors (CI)
#   NERVATERM_SANITIZE  "address,undefined" or "thread": instrument everything
#   NERVATERM_FUZZ      build the libFuzzer targets (needs clang)
option(NERVATERM_WERROR "Treat compiler warnings as errors" OFF)
set(NERVATERM_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")
option(NERVATERM_FUZZ "Build the libFuzzer targets (clang only)" OFF)

add_compile_options(-Wall -Wextra)

# lld links the many test programs in a fraction of the default linker's time; used when
# the compiler can.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld NERVATERM_HAVE_LLD)
if(NERVATERM_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
if(NERVATERM_WERROR)
  add_compile_options(-Werror)
endif()

if(NERVATERM_SANITIZE)
  add_compile_options(-fsanitize=${NERVATERM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${NERVATERM_SANITIZE})
endif()

if(NERVATERM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "NERVATERM_FUZZ needs clang++ (libFuzzer)")
  endif()
  # Coverage instrumentation for the code under test; the fuzz mains link the driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzzers)
endif()

# Adds a fuzz target built with libFuzzer; a no-op unless NERVATERM_FUZZ is on.
function(nerva_add_fuzzer name)
  if(NOT NERVATERM_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
endfunction()

# libFuzzer build (clang only): every fuzz/fuzz_*.cpp becomes a fuzz target linked with the whole
# core. The core's area libraries and SQLite are compiled with coverage and AddressSanitizer so
# that the fuzzer sees into them; tests and benchmarks are not part of this build.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELKORA_FUZZ cere clang: CC=clang CXX=clang++ cmake ... -DVELKORA_FUZZ=ON")
endif()

set(VELKORA_FUZZ_INSTRUMENTARE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
foreach(z platforma store office retea unelte cunostinte chat app)
  if(TARGET velkora_${z})
    get_target_property(tip velkora_${z} TYPE)
    if(NOT tip STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(velkora_${z} PRIVATE ${VELKORA_FUZZ_INSTRUMENTARE})
    endif()
  endif()
endforeach()
target_compile_options(sqlite3_static PRIVATE ${VELKORA_FUZZ_INSTRUMENTARE})

# The programs link the instrumented core too; they, the window shell and the embedded page are
# left out of the default build here, and the programs get the sanitizer runtime only so that an
# explicit build of them still links.
foreach(prog velkora velkora-web)
  if(TARGET ${prog})
    set_target_properties(${prog} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    target_link_options(${prog} PRIVATE -fsanitize=address)
  endif()
endforeach()
foreach(t velkora_fereastra velkora_pagina velkora_pagina_generata)
  if(TARGET ${t})
    set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endforeach()

file(GLOB VELKORA_FUZZ_SURSE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(sursa ${VELKORA_FUZZ_SURSE})
  get_filename_component(nume ${sursa} NAME_WE)
  add_executable(${nume} ${sursa})
  target_compile_options(${nume} PRIVATE ${VELKORA_AVERTISMENTE} -fsanitize=fuzzer,address
                                         -fno-omit-frame-pointer)
  target_link_options(${nume} PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(${nume} PRIVATE velkora_nucleu)
endforeach()

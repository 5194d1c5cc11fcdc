# The two programs: the desktop window and the loopback web server. Both embed the page.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

# The page: frontend/dist (rebuilt with `npm run build` when the page's sources change) laid
# into the programs; a small built-in page stands in while frontend/dist does not exist.
option(VELKORA_PAGINA_NPM "Run npm run build in frontend/ when the page's sources change" ON)
set(VELKORA_GENERAT ${CMAKE_BINARY_DIR}/generat)
file(MAKE_DIRECTORY ${VELKORA_GENERAT})
file(GLOB VELKORA_PAGINA_CONFIG CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/frontend/*.json ${CMAKE_SOURCE_DIR}/frontend/*.js
  ${CMAKE_SOURCE_DIR}/frontend/*.ts ${CMAKE_SOURCE_DIR}/frontend/*.html)
set(VELKORA_PAGINA_DEP)
if(VELKORA_PAGINA_NPM AND EXISTS ${CMAKE_SOURCE_DIR}/frontend/package.json)
  file(GLOB_RECURSE VELKORA_PAGINA_SURSE CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/frontend/src/* ${CMAKE_SOURCE_DIR}/frontend/public/*)
  list(FILTER VELKORA_PAGINA_SURSE EXCLUDE REGEX "\\.test\\.ts$")
  add_custom_command(OUTPUT ${VELKORA_GENERAT}/pagina.stamp
    COMMAND npm run build --silent
    COMMAND ${CMAKE_COMMAND} -E touch ${VELKORA_GENERAT}/pagina.stamp
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend
    DEPENDS ${VELKORA_PAGINA_SURSE} ${VELKORA_PAGINA_CONFIG}
    COMMENT "Construiesc pagina (npm run build)"
    VERBATIM)
  set(VELKORA_PAGINA_DEP ${VELKORA_GENERAT}/pagina.stamp)
endif()
# Runs at every build; rewrites the generated file only when a page file changed.
add_custom_target(velkora_pagina_generata
  COMMAND ${CMAKE_COMMAND} -DDIST=${CMAKE_SOURCE_DIR}/frontend/dist
    -DREZERVA=${CMAKE_SOURCE_DIR}/src/platforma/pagina/rezerva
    -DIESIRE=${VELKORA_GENERAT}/pagina_incorporata.cpp
    -P ${CMAKE_SOURCE_DIR}/cmake/incorporeaza.cmake
  BYPRODUCTS ${VELKORA_GENERAT}/pagina_incorporata.cpp
  DEPENDS ${VELKORA_PAGINA_DEP}
  VERBATIM)
# The page's files, their lookup and their content types; the generated table is compiled
# without the warning flags.
file(GLOB VELKORA_SURSE_PAGINA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platforma/pagina/*.cpp)
set_source_files_properties(${VELKORA_SURSE_PAGINA} PROPERTIES
  COMPILE_OPTIONS "${VELKORA_AVERTISMENTE}")
add_library(velkora_pagina STATIC ${VELKORA_GENERAT}/pagina_incorporata.cpp
  ${VELKORA_SURSE_PAGINA})
add_dependencies(velkora_pagina velkora_pagina_generata)
target_link_libraries(velkora_pagina PUBLIC velkora_platforma)

# The window shell, a library of its own so that the window benchmark drives the same code.
file(GLOB VELKORA_SURSE_GTK CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platforma/gtk/*.cpp)
add_library(velkora_fereastra STATIC ${VELKORA_SURSE_GTK})
target_compile_options(velkora_fereastra PRIVATE ${VELKORA_AVERTISMENTE})
target_link_libraries(velkora_fereastra PUBLIC velkora_pagina PkgConfig::GTK PkgConfig::WEBKIT)
add_executable(velkora ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_compile_options(velkora PRIVATE ${VELKORA_AVERTISMENTE})
target_link_libraries(velkora PRIVATE velkora_nucleu velkora_fereastra)

file(GLOB VELKORA_SURSE_WEB CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platforma/web/*.cpp)
add_executable(velkora-web ${CMAKE_SOURCE_DIR}/src/main_web.cpp ${VELKORA_SURSE_WEB})
target_compile_options(velkora-web PRIVATE ${VELKORA_AVERTISMENTE})
target_link_libraries(velkora-web PRIVATE velkora_nucleu velkora_pagina PkgConfig::HTTPLIB)

# Window benchmarks (bench/fereastra.sh runs them under Xvfb): a bare WebKitGTK window showing
# an empty page, start-up and memory of velkora beside it, and events per second to the page.
if(NOT VELKORA_FUZZ)
  add_executable(velkora-bench-gol ${CMAKE_SOURCE_DIR}/bench/fereastra_goala.cpp)
  target_link_libraries(velkora-bench-gol PRIVATE PkgConfig::GTK PkgConfig::WEBKIT)
  add_executable(velkora-bench-pornire ${CMAKE_SOURCE_DIR}/bench/fereastra_pornire.cpp)
  target_compile_options(velkora-bench-pornire PRIVATE ${VELKORA_AVERTISMENTE})
  target_link_libraries(velkora-bench-pornire PRIVATE velkora_nucleu velkora_testutil)
  add_executable(velkora-bench-evenimente ${CMAKE_SOURCE_DIR}/bench/fereastra_evenimente.cpp)
  target_compile_options(velkora-bench-evenimente PRIVATE ${VELKORA_AVERTISMENTE})
  target_link_libraries(velkora-bench-evenimente PRIVATE velkora_fereastra velkora_platforma)
endif()
include(cmake/instalare.cmake)

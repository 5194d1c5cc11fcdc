# The two programs: the desktop window and the loopback web server. Both embed the page.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

file(GLOB VELKORA_SURSE_GTK CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platforma/gtk/*.cpp)
add_executable(velkora ${CMAKE_SOURCE_DIR}/src/main.cpp ${VELKORA_SURSE_GTK})
target_compile_options(velkora PRIVATE ${VELKORA_AVERTISMENTE})
target_link_libraries(velkora PRIVATE velkora_nucleu PkgConfig::GTK PkgConfig::WEBKIT)

file(GLOB VELKORA_SURSE_WEB CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platforma/web/*.cpp)
add_executable(velkora-web ${CMAKE_SOURCE_DIR}/src/main_web.cpp ${VELKORA_SURSE_WEB})
target_compile_options(velkora-web PRIVATE ${VELKORA_AVERTISMENTE})
target_link_libraries(velkora-web PRIVATE velkora_nucleu)

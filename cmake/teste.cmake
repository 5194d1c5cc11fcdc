# Tests that drive whole programs or outside peers (sshd, chromium, Xvfb). Each script skips
# with exit status 77 when its peer cannot run here.

# Remote commands against a real sshd on a loopback port, with a throwaway account.
add_test(NAME retea_ssh_sshd
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/ssh/ruleaza_teste_ssh.sh $<TARGET_FILE:test_retea_ssh>)
set_tests_properties(retea_ssh_sshd PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)

# The fake model server as a program, for the page's end-to-end tests (script at the top of the
# source).
add_executable(velkora-model-fals ${CMAKE_SOURCE_DIR}/tests/server_model_main.cpp)
target_compile_options(velkora-model-fals PRIVATE ${VELKORA_AVERTISMENTE})
target_link_libraries(velkora-model-fals PRIVATE velkora_testutil)

# The app's programs as black boxes: velkora-web over HTTP, and the window under Xvfb.
if(TARGET test_app_web)
  target_compile_definitions(test_app_web PRIVATE VELKORA_WEB="$<TARGET_FILE:velkora-web>")
  add_dependencies(test_app_web velkora-web)
endif()
if(TARGET test_app_fereastra)
  target_compile_definitions(test_app_fereastra PRIVATE VELKORA_BIN="$<TARGET_FILE:velkora>"
    VELKORA_ARTEFACTE="${CMAKE_BINARY_DIR}/artefacte"
    VELKORA_INTRARE_DESKTOP="${CMAKE_BINARY_DIR}/date/${VELKORA_ID}.desktop")
  add_dependencies(test_app_fereastra velkora)
  add_test(NAME app_fereastra_xvfb
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fereastra_xvfb.sh $<TARGET_FILE:test_app_fereastra>)
  set_tests_properties(app_fereastra_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()

# The page: its logic under Vitest, and its screens end to end in headless chromium against the
# real velkora-web and the fake model server (screenshots in artefacte/pagina of the build).
add_test(NAME pagina_vitest COMMAND npm test --silent WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend)
set_tests_properties(pagina_vitest PROPERTIES TIMEOUT 300)
# Its types (svelte-check) and its formatting (Prettier with the Svelte plugin, pinned in
# frontend/package.json; `make format` rewrites both the C++ and the page).
add_test(NAME pagina_tipuri COMMAND npm run check --silent WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend)
add_test(NAME pagina_formatare COMMAND npm run format:check --silent
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend)
set_tests_properties(pagina_tipuri pagina_formatare PROPERTIES TIMEOUT 300)
# The C++ sources as the repo's .clang-format writes them (what `make format` would change).
add_test(NAME cpp_formatare
  COMMAND sh -c "git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror"
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_test(NAME pagina_e2e
  COMMAND ${CMAKE_COMMAND} -E env VELKORA_WEB=$<TARGET_FILE:velkora-web>
    VELKORA_MODEL_FALS=$<TARGET_FILE:velkora-model-fals>
    node ${CMAKE_SOURCE_DIR}/frontend/e2e/ruleaza.mjs ${CMAKE_BINARY_DIR}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend)
set_tests_properties(pagina_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL TRUE)

# Installing: `cmake --install` into a temporary DESTDIR, and the Debian package built from it.
add_test(NAME instalare COMMAND bash ${CMAKE_SOURCE_DIR}/tests/instalare.sh ${CMAKE_BINARY_DIR})
set_tests_properties(instalare PROPERTIES TIMEOUT 300)
add_test(NAME pachet_deb COMMAND bash ${CMAKE_SOURCE_DIR}/tests/pachet_deb.sh ${CMAKE_BINARY_DIR})
set_tests_properties(pachet_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RUN_SERIAL TRUE)

# Tool servers from the npm registry (tests/mcp, installed by scripts/pregatire.sh).
if(TARGET test_mcp_servere)
  target_compile_definitions(test_mcp_servere PRIVATE
    VELKORA_TESTE_MCP="${CMAKE_SOURCE_DIR}/tests/mcp")
endif()

# The protocol's conformance suite against the core's MCP client (client scenarios initialize,
# tools_call, sse-retry), with the pinned Node 22 from tests/mcp.
add_executable(velkora-mcp-conformanta ${CMAKE_SOURCE_DIR}/tests/mcp_conformanta_main.cpp)
target_compile_options(velkora-mcp-conformanta PRIVATE ${VELKORA_AVERTISMENTE})
target_link_libraries(velkora-mcp-conformanta PRIVATE velkora_mcp)
add_test(NAME mcp_conformanta
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/mcp/conformanta.sh $<TARGET_FILE:velkora-mcp-conformanta>)
set_tests_properties(mcp_conformanta PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

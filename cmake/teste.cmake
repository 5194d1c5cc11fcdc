# Tests that drive whole programs or outside peers (sshd, chromium, Xvfb). Each script skips
# with exit status 77 when its peer cannot run here.

# Remote commands against a real sshd on a loopback port, with a throwaway account.
add_test(NAME retea_ssh_sshd
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/ssh/ruleaza_teste_ssh.sh $<TARGET_FILE:test_retea_ssh>)
set_tests_properties(retea_ssh_sshd PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)

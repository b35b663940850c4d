# Writes the demo deployment source from the key file that scripts/demo.sh leaves in the build folder.
# cmake -DKEY_FILE=... -DSITE=... -DTEMPLATE=... -DOUT=... -P WriteDeployment.cmake
file(READ "${KEY_FILE}" ZQ_DEMO_KEY)
string(STRIP "${ZQ_DEMO_KEY}" ZQ_DEMO_KEY)
if(NOT ZQ_DEMO_KEY MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "${KEY_FILE} must hold the demo publisher's key as 64 hexadecimal digits")
endif()
string(LENGTH "${ZQ_DEMO_KEY}" length)
if(NOT length EQUAL 64)
    message(FATAL_ERROR "${KEY_FILE} must hold 64 hexadecimal digits, not ${length}")
endif()
set(ZQ_DEMO_SITE_ADDRESS "${SITE}")
# Rewritten only when it changes, so an unchanged key compiles nothing again.
configure_file("${TEMPLATE}" "${OUT}" @ONLY)

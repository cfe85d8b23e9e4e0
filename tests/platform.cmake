# Platform layer and passphrase custody: their tests, the fake desktop portal
# they run against, and the cross-compile check of the Windows files. The
# tests look into /proc and start a dbus-daemon, so they are Linux-only.
if(WIN32)
    return()
endif()

target_sources(quillmarte_testsupport PRIVATE support/privatebus.h support/privatebus.cpp)

add_executable(fakeportal tools/fakeportal.cpp)
target_link_libraries(fakeportal PRIVATE Qt6::Core Qt6::DBus quillmarte_flags)

quillmarte_add_test(tst_passphrasecustody)
quillmarte_add_test(tst_systemtheme)
add_dependencies(tst_systemtheme fakeportal)

# Exit code 77 means the MinGW cross compiler is not installed.
add_test(NAME windows_cross_compile COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-windows-build.sh)
set_tests_properties(windows_cross_compile PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)

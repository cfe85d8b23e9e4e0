# Child-process helper of the save-safety tests; lives next to the tests so
# QUILLMARTE_TEST_TOOLS finds it.
add_executable(vaulttool tools/vaulttool.cpp)
target_link_libraries(vaulttool PRIVATE quillmarte_core quillmarte_flags)

quillmarte_add_test(tst_savefaults)
add_dependencies(tst_savefaults vaulttool)

quillmarte_add_test(tst_savekill)
add_dependencies(tst_savekill vaulttool)

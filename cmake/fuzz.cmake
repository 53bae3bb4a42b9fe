# The fuzz build: every library compiled with libFuzzer's coverage hooks and AddressSanitizer +
# UndefinedBehaviorSanitizer (clang only). The harnesses themselves live in tests/fuzz/.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QM_FUZZ needs clang (configure with the \"fuzz\" preset, clang++-16)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)

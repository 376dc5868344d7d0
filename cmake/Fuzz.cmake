# Fuzz targets for the parsers of outside input (libFuzzer, clang only).
#
# Configure with -DORB_FUZZ=ON and CMAKE_CXX_COMPILER=clang++ (scripts/fuzz.sh
# does). Every object of the tree is then compiled with the fuzzer's coverage
# instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer, so the
# fuzzer sees the branches of the parser it drives. Without ORB_FUZZ nothing
# here changes the build and orb_add_fuzz_target adds nothing.
option(ORB_FUZZ "Build the fuzz targets (clang++ with libFuzzer)" OFF)

if(ORB_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORB_FUZZ needs clang++ (CMAKE_CXX_COMPILER=clang++)")
  endif()
  if(ORB_SANITIZE OR ORB_TSAN OR ORB_M32 OR ORB_APPLIANCE)
    message(FATAL_ERROR "ORB_FUZZ cannot be combined with ORB_SANITIZE, ORB_TSAN, ORB_M32 or ORB_APPLIANCE")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# orb_add_fuzz_target(<name> SOURCES ... LIBS ... [CORPUS <dir>]): one
# libFuzzer program <name> whose sources define LLVMFuzzerTestOneInput, with
# its seed corpus in <dir> (default: corpus/<name> beside the calling
# CMakeLists.txt). A no-op unless ORB_FUZZ. The target fuzz_targets builds
# them all; <build>/fuzz_targets.txt lists "name<TAB>program<TAB>corpus", one
# line each, for scripts/fuzz.sh.
function(orb_add_fuzz_target name)
  if(NOT ORB_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # The fuzz build may leave ORB_WERROR off for clang's extra warnings in the
  # rest of the tree; a fuzz target's own sources stay free of warnings.
  target_compile_options(${name} PRIVATE -Werror)
  set_property(GLOBAL APPEND PROPERTY ORB_FUZZ_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY ORB_FUZZ_LINES "${name}\t$<TARGET_FILE:${name}>\t${F_CORPUS}\n")
  # Every program carries a version record; the daemon's code points to it.
  orb_version_record(${name} SWNBR "350598" NAME "${name}"
    TYPECODE 0x04 0x01 0x03 0x02 0xFF 0xFF 0xFF 0xFF DESC "Fuzz target")
endfunction()

# After the whole tree is read: the target that builds every fuzz program and
# the list of them.
function(orb_fuzz_collect)
  get_property(targets GLOBAL PROPERTY ORB_FUZZ_TARGETS)
  get_property(lines GLOBAL PROPERTY ORB_FUZZ_LINES)
  list(JOIN lines "" content)
  add_custom_target(fuzz_targets)
  if(targets)
    add_dependencies(fuzz_targets ${targets})
  endif()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${content}")
endfunction()
if(ORB_FUZZ)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orb_fuzz_collect)
endif()

# Each project library must link on its own, every object of it, with the
# libraries it names. The dependency graph (scripts/check-lib-cycles.sh)
# sees only what CMake is told; this sees what the objects use: a core
# object that calls into the configuration library fails to link here,
# although every program that links both would hide it.
#
# orb_layer_check(<library>...): one small program per library, built with
# the others, that links the whole library (and its version record, which
# the core's code points to).
function(orb_layer_check)
  foreach(library ${ARGN})
    set(program layer_check_${library})
    add_executable(${program} ${CMAKE_SOURCE_DIR}/cmake/layer_check_main.cpp)
    target_link_libraries(${program} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>"
                          Threads::Threads)
    orb_version_record(${program} SWNBR "350598" NAME "Library link check"
      TYPECODE 0x04 0x01 0x03 0x02 0xFF 0xFF 0xFF 0xFF DESC "Library link check")
  endforeach()
endfunction()

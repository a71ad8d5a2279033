# Debian's hardening flags for the optimised builds: fortified string and
# memory functions, stack protection, format checks, full RELRO with
# immediate binding, and position-independent programs. The flags come from
# dpkg-buildflags (with every hardening feature asked for) where it is
# installed, so that the build follows the system's policy; its optimisation
# and debug levels are left out, the build type sets those. Elsewhere the
# same flags are given by hand.
find_program(PELTO_DPKG_BUILDFLAGS dpkg-buildflags)
if(PELTO_DPKG_BUILDFLAGS)
  set(pelto_compile_flags)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${PELTO_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
    if(kind STREQUAL "LDFLAGS")
      set(pelto_link_flags ${flags})
    else()
      list(APPEND pelto_compile_flags ${flags})
    endif()
  endforeach()
else()
  set(pelto_compile_flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(pelto_link_flags -Wl,-z,relro -Wl,-z,now)
endif()
message(STATUS "Hardening: ${pelto_compile_flags} ${pelto_link_flags}")
add_compile_options(${pelto_compile_flags})
add_link_options(${pelto_link_flags})

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

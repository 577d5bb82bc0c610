cmake_minimum_required(VERSION 3.25)
# Fails when a file of the host's platform-free core includes an operating-system
# or toolkit header, directly or through a platform backend's header, so that a
# second backend (Win32/WebView2) stays an addition rather than a rewrite.
#   cmake -DROOT=<dir> -DGLOBS="<glob>;..." -P check_core_includes.cmake
# Angle includes must be standard C++ headers (no extension) or one of the
# portable libraries below; quoted includes must not reach into a backend.
set(portable_libraries nlohmann/json.hpp brotli/decode.h sqlite3.h openssl/evp.h)
# Standard headers, but the operating system's business all the same.
set(os_standard_headers csignal)

set(files)
foreach(pattern IN LISTS GLOBS)
  file(GLOB matched RELATIVE ${ROOT} ${ROOT}/${pattern})
  list(APPEND files ${matched})
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no core files under ${ROOT} match ${GLOBS}")
endif()

set(failures)
foreach(file IN LISTS files)
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      if(header IN_LIST os_standard_headers OR
         (header MATCHES "[./]" AND NOT header IN_LIST portable_libraries))
        list(APPEND failures "${file}: <${header}>")
      endif()
    elseif(line MATCHES "\"(platform/(gtk|posix|win32)/[^\"]+)\"")
      list(APPEND failures "${file}: \"${CMAKE_MATCH_1}\"")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the host core includes platform headers:\n  ${text}")
endif()
message(STATUS "${count} core files include no platform header")

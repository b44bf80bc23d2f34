# The JDK locations of targets/jdks.env as cache variables CORVANE_JDK<release>[_I386]_HOME:
# `-DCORVANE_JDK25_HOME=<path>` overrides one.
include_guard(GLOBAL)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/jdks.env jdk_lines REGEX "^CORVANE_JDK[0-9A-Z_]+_HOME=")
foreach(line IN LISTS jdk_lines)
  string(REGEX MATCH "^CORVANE_JDK([0-9A-Z_]+)_HOME=(.*)$" jdk_line "${line}")
  set(CORVANE_JDK${CMAKE_MATCH_1}_HOME "${CMAKE_MATCH_2}" CACHE PATH "JDK ${CMAKE_MATCH_1} (default: targets/jdks.env)")
endforeach()

# The version text every library carries: "Corvane <version> (<commit>)", the version from
# the VERSION file (project()), the commit from git when this build is configured ("unknown"
# outside a checkout). A new commit configures the build again.
find_package(Git QUIET)
set(CORVANE_COMMIT unknown)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE git_commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0 AND git_commit)
    set(CORVANE_COMMIT ${git_commit})
    # HEAD, the branch it names and the packed refs: one of them changes when a commit is
    # made or checked out.
    execute_process(COMMAND ${GIT_EXECUTABLE} symbolic-ref -q HEAD
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE branch_ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(ref HEAD ${branch_ref} packed-refs)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path ${ref}
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                      OUTPUT_VARIABLE ref_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(EXISTS "${ref_path}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ref_path}")
      endif()
    endforeach()
  endif()
endif()
set(CORVANE_VERSION_TEXT "Corvane ${PROJECT_VERSION} (${CORVANE_COMMIT})")
configure_file(${CMAKE_SOURCE_DIR}/bridge/Version.cpp.in ${CMAKE_BINARY_DIR}/generated/Version.cpp @ONLY)
set(CORVANE_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/Version.cpp)

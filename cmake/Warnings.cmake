# Every target of the tree compiles with warnings on and treated as errors.
add_library(project_warnings INTERFACE)
if(MSVC)
    target_compile_options(project_warnings INTERFACE /W4 /WX /permissive-)
else()
    target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                      -Wnon-virtual-dtor -Werror)
endif()

# GCC 12 (Debian 12's compiler) reports a false -Wrestrict inside std::string's own code when it
# inlines at -O3; nothing of ours overlaps. Off only there, so a Release build builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(project_warnings INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()

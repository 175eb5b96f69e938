# The client's build settings: CMake cache variables compiled into one generated header.
# There is no configuration file, environment variable or command-line option of the client's own.
set(SERVICE_BASE_URL "http://127.0.0.1:8765" CACHE STRING "Scheme and host of the online service")
set(CLIENT_ID "517" CACHE STRING "Partner identifier sent with every request")
set(APP_CODE "FLR10575b1" CACHE STRING "Application code: the data folder's name and the version check's code")
set(APP_VERSION_CODE "4" CACHE STRING "Version code sent with the version check")
set(SERVICE_CA_FILE "" CACHE FILEPATH "Extra CA bundle for the service's certificate (empty: the system store)")

include("${CMAKE_CURRENT_LIST_DIR}/ServiceUrl.cmake")
library_check_service_url("${SERVICE_BASE_URL}")

if(NOT APP_VERSION_CODE MATCHES "^[0-9]+$")
    message(FATAL_ERROR "APP_VERSION_CODE must be a whole number, got '${APP_VERSION_CODE}'")
endif()

set(BUILD_SETTINGS_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in"
               "${BUILD_SETTINGS_DIR}/BuildSettings.h" @ONLY)

add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE "${BUILD_SETTINGS_DIR}")

# Run as `cmake -DSOURCE_DIR=<project> -P ServiceUrlCheck.cmake`: which service addresses a
# build accepts, and that a refused one stops the configuration.
include("${SOURCE_DIR}/cmake/ServiceUrl.cmake")

set(accepted
    "https://perpus.example.id"
    "HTTPS://Perpus.Example.ID:8443"
    "http://127.0.0.1:8765"
    "http://127.255.0.9"
    "http://localhost:8765"
    "HTTP://LOCALHOST"
    "http://[::1]:8765"
    "http://127.0.0.1:8765/")
set(refused
    "http://perpus.example.id"
    "http://10.0.0.7:8765"
    "http://128.0.0.1"
    "http://127.0.0.256"
    "http://127.0.0.1.example.id"
    "http://localhost.example.id"
    "http://127.0.0.1@example.id"
    "http://localhost:80@example.id"
    "http://[::2]:8765"
    "http://[::1]@example.id"
    "http://"
    "ftp://127.0.0.1"
    "file:///etc/passwd"
    "127.0.0.1:8765"
    "")

foreach(url IN LISTS accepted)
    library_service_url_problem("${url}" problem)
    if(problem)
        message(SEND_ERROR "refused '${url}': ${problem}")
    endif()
endforeach()
foreach(url IN LISTS refused)
    library_service_url_problem("${url}" problem)
    if(NOT problem)
        message(SEND_ERROR "accepted '${url}'")
    endif()
endforeach()

# The check as the configuration calls it: a refused address ends it with an error.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/service-url-check-one.cmake"
     "include(\"${SOURCE_DIR}/cmake/ServiceUrl.cmake\")\nlibrary_check_service_url(\"\${URL}\")\n")
set(urls "http://perpus.example.id" "https://perpus.example.id")
set(stops TRUE FALSE)
foreach(url expected IN ZIP_LISTS urls stops)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" "-DURL=${url}" -P
                "${CMAKE_CURRENT_BINARY_DIR}/service-url-check-one.cmake"
        RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE error)
    if(expected AND code EQUAL 0)
        message(SEND_ERROR "the configuration went on with '${url}'")
    elseif(NOT expected AND NOT code EQUAL 0)
        message(SEND_ERROR "the configuration stopped on '${url}': ${error}")
    endif()
endforeach()

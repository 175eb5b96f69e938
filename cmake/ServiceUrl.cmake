# The service address a build may use: https anywhere, plain http only on this machine, where
# nothing on the way can read or change what the client and the service say.
# Kept apart from BuildSettings.cmake so that a `cmake -P` script can include it.

# Sets `result` to why `url` may not be the service's address, or to empty text when it may.
function(library_service_url_problem url result)
    string(TOLOWER "${url}" lowered)
    if(lowered MATCHES "^https://[^/?#]+")
        set(${result} "" PARENT_SCOPE)
        return()
    endif()
    if(NOT lowered MATCHES "^http://([^/?#]*)([/?#].*)?$")
        set(${result} "'${url}' is neither an https nor an http address" PARENT_SCOPE)
        return()
    endif()
    set(authority "${CMAKE_MATCH_1}")
    set(host "")
    # No user part: "http://127.0.0.1@example.id" goes to example.id.
    if(authority MATCHES "^\\[(.*)\\](:[0-9]*)?$")
        set(host "${CMAKE_MATCH_1}")
    elseif(authority MATCHES "^([^:@]*)(:[0-9]*)?$")
        set(host "${CMAKE_MATCH_1}")
    endif()
    set(loopback FALSE)
    if(host STREQUAL "localhost" OR host STREQUAL "::1")
        set(loopback TRUE)
    elseif(host MATCHES "^127\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        set(loopback TRUE)
        foreach(octet IN ITEMS "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
            string(LENGTH "${octet}" digits)
            if(digits GREATER 3 OR octet GREATER 255)
                set(loopback FALSE)
            endif()
        endforeach()
    endif()
    if(loopback)
        set(${result} "" PARENT_SCOPE)
    else()
        set(${result}
            "'${url}' is plain http to another host: the service needs an https address"
            PARENT_SCOPE)
    endif()
endfunction()

# Stops the configuration when `url` may not be the service's address.
function(library_check_service_url url)
    library_service_url_problem("${url}" problem)
    if(problem)
        message(FATAL_ERROR "SERVICE_BASE_URL: ${problem}")
    endif()
endfunction()

# Run at build time (cmake -P): lays out the archive's tree in STAGE_DIR from the client's own web
# files, the pinned npm packages and the generated pictures, then packs it as a deflate ZIP.
# Inputs: WEB_DIR, NODE_MODULES, PICTURES_DIR, STAGE_DIR, OUTPUT.
include("${CMAKE_CURRENT_LIST_DIR}/vendor-files.cmake")

file(REMOVE_RECURSE "${STAGE_DIR}")
file(MAKE_DIRECTORY "${STAGE_DIR}")
file(COPY "${WEB_DIR}/" DESTINATION "${STAGE_DIR}")
file(COPY "${PICTURES_DIR}/" DESTINATION "${STAGE_DIR}/img")

foreach(entry IN LISTS VENDOR_FILES)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 source)
    list(GET parts 1 destination)
    if(NOT EXISTS "${NODE_MODULES}/${source}")
        message(FATAL_ERROR "missing ${NODE_MODULES}/${source}: run scripts/setup.sh")
    endif()
    get_filename_component(folder "${STAGE_DIR}/${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    configure_file("${NODE_MODULES}/${source}" "${STAGE_DIR}/${destination}" COPYONLY)
endforeach()

file(GLOB_RECURSE entries RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
list(SORT entries)
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUTPUT}" --format=zip -- ${entries}
                WORKING_DIRECTORY "${STAGE_DIR}" RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
    message(FATAL_ERROR "cannot pack ${OUTPUT}")
endif()

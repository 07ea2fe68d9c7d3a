# build/stage: a runnable installation laid out as an installer ships it.
set(KESTROVA_STAGE ${PROJECT_BINARY_DIR}/stage)
add_custom_target(stage ALL)

# The product's resource pages and icon.
add_custom_command(TARGET stage POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTROVA_STAGE}/_internal ${KESTROVA_STAGE}/resources
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/sample/resources ${KESTROVA_STAGE}/resources
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/sample/icon.ico ${KESTROVA_STAGE}/_internal/icon.ico
  VERBATIM)

# Programs.
foreach(program kestrova kestrova-catalogue)
  if(TARGET ${program})
    add_dependencies(stage ${program})
    add_custom_command(TARGET stage POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${program}> ${KESTROVA_STAGE}/
      VERBATIM)
  endif()
endforeach()

# The catalogue, made from its JSON source by the makers' tool.
if(TARGET kestrova-catalogue)
  add_custom_command(OUTPUT ${KESTROVA_STAGE}/_internal/app.data
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTROVA_STAGE}/_internal
    COMMAND kestrova-catalogue make ${PROJECT_SOURCE_DIR}/sample/catalogue.json ${KESTROVA_STAGE}/_internal/app.data
    DEPENDS kestrova-catalogue ${PROJECT_SOURCE_DIR}/sample/catalogue.json
    VERBATIM)
  add_custom_target(stage_catalogue DEPENDS ${KESTROVA_STAGE}/_internal/app.data)
  add_dependencies(stage stage_catalogue)
endif()

# The search index of the demo product's pages, made by the makers' tool from the
# stage itself once the pages and the catalogue are in place.
if(TARGET kestrova-catalogue)
  add_custom_command(TARGET stage POST_BUILD
    COMMAND kestrova-catalogue index ${KESTROVA_STAGE}
    VERBATIM)
endif()

# The page client and the front-end packages it needs.
include(cmake/stage_web.cmake)

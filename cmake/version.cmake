# The program's version is the project's, given once in the root CMakeLists.txt. From it
# come the version resource, the manifest, the archive's name (build/<preset>/version.txt
# for tools/make-dist.sh) and the caption's version (major and minor alone), which a test
# compares with it.
set(TXTDEDUP_VERSION_PARTS "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND TXTDEDUP_VERSION_PARTS 0)
  else()
    list(APPEND TXTDEDUP_VERSION_PARTS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN TXTDEDUP_VERSION_PARTS "," TXTDEDUP_VERSION_COMMAS)  # the resource's four numbers
list(JOIN TXTDEDUP_VERSION_PARTS "." TXTDEDUP_VERSION_DOTTED)  # the manifest's form

set(TXTDEDUP_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/txtdedup_version.h.in ${TXTDEDUP_GENERATED_DIR}/txtdedup_version.h)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/version.txt CONTENT "${PROJECT_VERSION}\n")

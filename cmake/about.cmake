# Help > About shows the version and the licence, read from LICENSE at build time.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE QUORVOX_LICENCE)
configure_file(${CMAKE_SOURCE_DIR}/cmake/licence_text.h.in ${CMAKE_BINARY_DIR}/generated/panel/licence_text.h @ONLY)
target_include_directories(quorvox_app PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(quorvox_app PRIVATE QUORVOX_VERSION="${PROJECT_VERSION}")

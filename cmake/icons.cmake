# The icon in the sizes menus and taskbars use, rendered from the one drawing
# at build time. The program carries them as a Qt resource (":/icons/SIZE.png")
# so its windows show the icon without looking for files or needing an SVG
# plug-in; data/ installs the same files for the menu entry.
# Included after quorvox_app is defined; sets QUORVOX_ICON_SIZES and
# QUORVOX_ICON_PNGS and the target quorvox_icons that makes them.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(QUORVOX_ICON_SVG ${CMAKE_SOURCE_DIR}/data/org.quorvox.Quorvox.svg)
set(QUORVOX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(QUORVOX_ICON_PNGS)
foreach(size ${QUORVOX_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${QUORVOX_ICON_SVG}
    DEPENDS ${QUORVOX_ICON_SVG} VERBATIM)
  list(APPEND QUORVOX_ICON_PNGS ${png})
endforeach()
add_custom_target(quorvox_icons DEPENDS ${QUORVOX_ICON_PNGS})
qt_add_resources(quorvox_app quorvox_icons PREFIX /icons BASE ${CMAKE_BINARY_DIR}/icons FILES ${QUORVOX_ICON_PNGS})
add_dependencies(quorvox_app quorvox_icons)

# The Windows build, cross-built with MinGW-w64 against the tool chain that
# scripts/windows-toolchain.sh makes (Qt base, libsndfile, GoogleTest, Google
# Benchmark). The window, the synthesis and the file layer are the same
# sources as on Linux; the device is the system's wave-output API
# (devices/windows/), and files are written the Windows way
# (wavfile/windows/). The tests run under Wine: those that need a Linux sound
# server, POSIX permissions or fork are left out here, and tests/windows/ adds
# the Windows cases.

find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
find_package(SndFile REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

add_subdirectory(synth)
add_subdirectory(wavfile)
add_subdirectory(devices)
add_subdirectory(engine)

# The command line with its console, no Qt.
file(GLOB QUORVOX_CLI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/cli/*.cpp ${CMAKE_SOURCE_DIR}/cli/*.h
  ${CMAKE_SOURCE_DIR}/cli/windows/*.cpp ${CMAKE_SOURCE_DIR}/cli/windows/*.h)
list(FILTER QUORVOX_CLI_SOURCES EXCLUDE REGEX "/cli/main\\.cpp$")
add_library(quorvox_cli STATIC ${QUORVOX_CLI_SOURCES})
target_include_directories(quorvox_cli PUBLIC ${CMAKE_SOURCE_DIR})
# Unicode file and console calls; no min/max macros over std::min.
target_compile_definitions(quorvox_cli PUBLIC UNICODE _UNICODE NOMINMAX)
target_link_libraries(quorvox_cli PUBLIC quorvox_engine quorvox_devices PRIVATE winmm)

set(CMAKE_AUTOMOC ON)
# Each Qt part's files and its windows/ folder's, and the devices' Qt side,
# over the engine's library.
file(GLOB QUORVOX_APP_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/panel/*.cpp ${CMAKE_SOURCE_DIR}/panel/*.h
  ${CMAKE_SOURCE_DIR}/panel/windows/*.cpp ${CMAKE_SOURCE_DIR}/panel/windows/*.h
  ${CMAKE_SOURCE_DIR}/panel/signals/*.cpp ${CMAKE_SOURCE_DIR}/panel/signals/*.h
  ${CMAKE_SOURCE_DIR}/controls/*.cpp ${CMAKE_SOURCE_DIR}/controls/*.h
  ${CMAKE_SOURCE_DIR}/devices/waveout_sim.* ${CMAKE_SOURCE_DIR}/devices/waveout_event.*
  ${CMAKE_SOURCE_DIR}/devices/loop_qt.*)
list(FILTER QUORVOX_APP_SOURCES EXCLUDE REGEX "/panel/window_main\\.cpp$")
add_library(quorvox_app STATIC ${QUORVOX_APP_SOURCES})
target_include_directories(quorvox_app PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quorvox_app PUBLIC quorvox_engine Qt6::Widgets PRIVATE winmm)
include(cmake/about.cmake)
# The window's icon, compiled in as on Linux.
include(cmake/icons.cmake)

# The program's icon, packed as a Windows icon from the same PNGs, and its
# version, both in its resources.
enable_language(RC)
find_program(PYTHON3 python3 REQUIRED)
set(QUORVOX_ICO ${CMAKE_BINARY_DIR}/icons/quorvox.ico)
add_custom_command(OUTPUT ${QUORVOX_ICO}
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/data/windows/make_ico.py ${QUORVOX_ICO} ${QUORVOX_ICON_PNGS}
  DEPENDS ${QUORVOX_ICON_PNGS} ${CMAKE_SOURCE_DIR}/data/windows/make_ico.py VERBATIM)
configure_file(data/windows/quorvox.rc.in ${CMAKE_BINARY_DIR}/quorvox.rc @ONLY)

# Two programs of the same sources, as Windows tools ship: quorvox.exe, a
# window program, which Windows starts with no console (the Start menu,
# Explorer); and quorvox.com, its console companion, which a console runs
# for `quorvox`, so that a render, a play or a listing has the console's
# output, exit status and Ctrl+C, while the window it opens goes to
# quorvox.exe and the prompt comes back (docs/windows.md says why).
# The window is a DLL beside them, loaded only to open it, so that a
# render, a play or a listing loads no Qt, as on Linux.
add_library(quorvox_window MODULE panel/window_main.cpp)
set_target_properties(quorvox_window PROPERTIES PREFIX "" OUTPUT_NAME quorvox-window)
target_link_libraries(quorvox_window PRIVATE quorvox_app)
configure_file(data/windows/quorvox.manifest.in ${CMAKE_BINARY_DIR}/quorvox.manifest @ONLY)
set_property(SOURCE ${CMAKE_BINARY_DIR}/quorvox.rc APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/quorvox.manifest)
# What the two programs share, the whole command line and all below it,
# is one DLL beside them, quorvox-program.dll: carried in each, it took
# the install past its 30 MB. Each program is then its main() alone.
file(WRITE ${CMAKE_BINARY_DIR}/program_library.cpp "// The program's code: the archives linked whole into quorvox-program.dll.\n")
add_library(quorvox_program SHARED ${CMAKE_BINARY_DIR}/program_library.cpp)
set_target_properties(quorvox_program PROPERTIES PREFIX "" OUTPUT_NAME quorvox-program AUTOMOC OFF)
target_link_libraries(quorvox_program PRIVATE
  -Wl,--whole-archive quorvox_cli quorvox_engine quorvox_devices quorvox_wavfile quorvox_synth -Wl,--no-whole-archive)
target_link_options(quorvox_program PRIVATE -Wl,--export-all-symbols)
add_executable(quorvox WIN32 cli/main.cpp ${CMAKE_BINARY_DIR}/quorvox.rc ${QUORVOX_ICO})
add_executable(quorvox_console cli/main.cpp ${CMAKE_BINARY_DIR}/quorvox.rc ${QUORVOX_ICO})
set_target_properties(quorvox_console PROPERTIES OUTPUT_NAME quorvox SUFFIX .com)
target_compile_definitions(quorvox_console PRIVATE QUORVOX_CONSOLE_PROGRAM)
foreach(program quorvox quorvox_console)
  set_target_properties(${program} PROPERTIES AUTOMOC OFF)
  target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${program} PRIVATE UNICODE _UNICODE NOMINMAX)
  target_link_libraries(${program} PRIVATE quorvox_program)
  target_compile_definitions(${program} PRIVATE QUORVOX_VERSION="${PROJECT_VERSION}")
  add_dependencies(${program} quorvox_window)
endforeach()
add_dependencies(quorvox_console quorvox)

enable_testing()

file(GLOB SYNTH_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/synth/*.cpp)
add_executable(synth_tests ${SYNTH_TEST_SOURCES})
target_link_libraries(synth_tests PRIVATE quorvox_synth GTest::gtest GTest::gtest_main)
add_test(NAME synth_tests COMMAND synth_tests)

# The devices' own loop with no Qt, here over the system's events.
add_executable(loop_tests ${CMAKE_SOURCE_DIR}/tests/devices/test_loop.cpp ${CMAKE_SOURCE_DIR}/tests/devices/test_stream_on_loop.cpp)
target_link_libraries(loop_tests PRIVATE quorvox_devices GTest::gtest GTest::gtest_main)
set_target_properties(loop_tests PROPERTIES AUTOMOC OFF)
add_test(NAME loop_tests COMMAND loop_tests)

file(GLOB APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/app/*.cpp ${CMAKE_SOURCE_DIR}/tests/app/*.h
  ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp ${CMAKE_SOURCE_DIR}/tests/windows/*.h)
# Linux only: real sound servers, JACK, POSIX permissions and links, fork,
# the dynamic loader's trace.
list(FILTER APP_TEST_SOURCES EXCLUDE REGEX
  "/test_(play|exact_formats|render_cli_safety|render_pulse|sound_window|waveout_rtaudio|wavfile|program_loading|surroundings|pulse_outputs|signal_files|signal_play|signals_panel_sound|signals_panel_shots)\\.cpp$|/test_sound_systems\\.h$")
add_executable(app_tests ${APP_TEST_SOURCES})
target_link_libraries(app_tests PRIVATE quorvox_app quorvox_cli Qt6::Test GTest::gtest SndFile::sndfile)
# The tests run under Wine, which shows the build machine's files on a
# drive of their own: the paths they are given start with it.
set(QUORVOX_WINE_DRIVE "Z:" CACHE STRING "Wine's drive for the build machine's root")
set(drive ${QUORVOX_WINE_DRIVE})
target_compile_definitions(app_tests PRIVATE QUORVOX_PROGRAM="${drive}$<TARGET_FILE:quorvox_console>"
  QUORVOX_VERSION="${PROJECT_VERSION}" QUORVOX_MANUAL="${drive}${CMAKE_SOURCE_DIR}/data/quorvox.1.in"
  QUORVOX_SOURCE_DIR="${drive}${CMAKE_SOURCE_DIR}")
add_dependencies(app_tests quorvox quorvox_console)
add_test(NAME app_tests COMMAND app_tests)

# The synthesis benchmarks; the playback ones need a Linux sound server.
add_executable(quorvox_bench ${CMAKE_SOURCE_DIR}/bench/bench_programmes.cpp ${CMAKE_SOURCE_DIR}/bench/bench_sine.cpp)
target_link_libraries(quorvox_bench PRIVATE quorvox_synth benchmark::benchmark benchmark::benchmark_main)

install(TARGETS quorvox quorvox_console RUNTIME DESTINATION .)
install(TARGETS quorvox_window LIBRARY DESTINATION .)

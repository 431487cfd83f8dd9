# Shared build helpers. Every area globs its own sources so that adding a file
# never means editing a CMakeLists owned by someone else.

set(QVL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# qvl_area_library(<target> <dir> [RECURSE])
# A static library of every .cpp/.c/.S in <dir>. An area with no sources yet
# still yields a (empty) library so that other areas can link it.
function(qvl_area_library target dir)
  cmake_parse_arguments(A "RECURSE" "" "" ${ARGN})
  if(A_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.S)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.S)
  endif()
  if(NOT srcs)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// no sources yet\n")
    endif()
    set(srcs ${empty})
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${QVL_ROOT})
  target_compile_definitions(${target} PUBLIC QVL_ROM_CRC32=${QVL_ROM_CRC32}u)
endfunction()

# qvl_m68k_fixtures(<target> <dir> [TREES <dirs...>])
# Assembles every <dir>/*.s, and every .s anywhere under each of TREES, with
# GNU as for the 68000, links it at address 0 (a source places its code with
# .org) and turns the binary image into a byte array named fixture_<basename>
# in a static library <target>. Tests declare the arrays with
# QVL_FIXTURE_BLOB(<basename>) from tests/support/fixture_image.h.
# A source finds .include files beside itself and under game/m68k (the
# call-site guards of game/m68k/call_sites.inc, shared by every area).
function(qvl_m68k_fixtures target dir)
  cmake_parse_arguments(A "" "" "TREES" ${ARGN})
  file(GLOB asm_srcs CONFIGURE_DEPENDS ${dir}/*.s)
  file(GLOB asm_incs CONFIGURE_DEPENDS ${dir}/*.inc)
  foreach(tree ${A_TREES})
    file(GLOB_RECURSE tree_srcs CONFIGURE_DEPENDS ${tree}/*.s)
    list(APPEND asm_srcs ${tree_srcs})
  endforeach()
  file(GLOB_RECURSE game_incs CONFIGURE_DEPENDS ${QVL_ROOT}/game/m68k/*.inc)
  list(APPEND asm_incs ${game_incs})
  set(out_srcs)
  foreach(src ${asm_srcs})
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(src_dir ${src} DIRECTORY)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/m68k/${base}.o)
    set(elf ${CMAKE_CURRENT_BINARY_DIR}/m68k/${base}.elf)
    set(bin ${CMAKE_CURRENT_BINARY_DIR}/m68k/${base}.bin)
    set(cpp ${CMAKE_CURRENT_BINARY_DIR}/m68k/${base}_blob.cpp)
    add_custom_command(
      OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/m68k
      COMMAND m68k-linux-gnu-as -m68000 --register-prefix-optional -I ${src_dir}
              -I ${QVL_ROOT}/game/m68k -o ${obj} ${src}
      COMMAND m68k-linux-gnu-ld -Ttext=0 -e 0 -o ${elf} ${obj}
      COMMAND m68k-linux-gnu-objcopy -O binary ${elf} ${bin}
      COMMAND ${CMAKE_COMMAND} -DIN=${bin} -DOUT=${cpp} -DNAME=fixture_${base}
              -P ${QVL_ROOT}/cmake/bin2cpp.cmake
      DEPENDS ${src} ${asm_incs}
              ${QVL_ROOT}/cmake/bin2cpp.cmake
      COMMENT "Assembling 68000 fixture ${base}.s")
    list(APPEND out_srcs ${cpp})
  endforeach()
  if(NOT out_srcs)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${empty} "// no fixtures\n")
    set(out_srcs ${empty})
  endif()
  add_library(${target} STATIC ${out_srcs})
endfunction()

# qvl_area_tests(<area> LIBS <libs...> [LABELS <labels...>] [REALTIME <executables...>]
#                [M68K <trees...>])
# One gtest executable per tests/<area>/*_test.cpp, linked with <libs>, the
# shared test support and the area's assembled fixtures (tests/<area>/asm and
# every 68000 source under the M68K trees).
function(qvl_area_tests area)
  cmake_parse_arguments(A "" "" "LIBS;LABELS;REALTIME;M68K" ${ARGN})
  qvl_m68k_fixtures(qvl_fixtures_${area} ${CMAKE_CURRENT_SOURCE_DIR}/asm TREES ${A_M68K})
  # Shared helpers of one area's tests: tests/<area>/support/*.cpp.
  file(GLOB support_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  set(area_support)
  if(support_srcs)
    add_library(qvl_${area}_test_support STATIC ${support_srcs})
    target_link_libraries(qvl_${area}_test_support PUBLIC qvl_test_support ${A_LIBS} GTest::gtest)
    set(area_support qvl_${area}_test_support)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(name ${t} NAME_WE)
    set(exe ${area}_${name})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE ${area_support} qvl_test_support qvl_fixtures_${area}
                          ${A_LIBS} GTest::gtest qvl_test_main)
    set(labels unit ${area} ${A_LABELS})
    # Tests that pace themselves by the wall clock against a real-time
    # consumer (an audio device thread) run alone: beside a full parallel
    # suite their pacing slips and the device starves.
    set(serial FALSE)
    if(exe IN_LIST A_REALTIME)
      set(serial TRUE)
    endif()
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES RUN_SERIAL ${serial}
      DISCOVERY_TIMEOUT 60)
    # The labels go on by a script of their own, read by ctest after the
    # discovered tests: handed to the discovery as a property, a list of
    # labels comes out as its first label and stray properties.
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
    file(CONFIGURE OUTPUT ${label_script} CONTENT
         "if(${exe}_TESTS)\n  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n"
         @ONLY)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  endforeach()
endfunction()

# qvl_bench(<name> <source> LIBS <libs...>): a Google Benchmark program.
function(qvl_bench name src)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(bench_${name} ${src})
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

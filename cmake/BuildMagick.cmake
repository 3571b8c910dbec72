# The image tool the program carries, built from the pinned sources of
# third_party/imagemagick (cached outside the build tree, so this takes
# seconds unless the recipe changed) and copied to ${MAGICK_EXE}.
set(TIRVO_MAGICK_RECIPE "${CMAKE_SOURCE_DIR}/third_party/imagemagick")
set(MAGICK_DIR "${CMAKE_BINARY_DIR}/_assets")
set(MAGICK_EXE "${MAGICK_DIR}/magick_x64.exe")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${TIRVO_MAGICK_RECIPE}/build.sh" "${TIRVO_MAGICK_RECIPE}/sources.txt")

# 16 bits a channel with HDRI: a 16-bit PNG keeps its 16 bits (8 would fold
# them). Without HDRI, JPG and WebP outputs of 8-bit sources were within
# 0.01 dB and it ran faster (bench/quantum.sh, bench/convjob.sh with
# TIRVO_BENCH_TOOL), but fine detail decoded at half its size fell below the
# floor the decode hint holds against the whole decode (37.9 dB, floor 38).
set(TIRVO_MAGICK_QUANTUM q16hdri)
find_program(TIRVO_BASH bash REQUIRED)
execute_process(COMMAND "${TIRVO_BASH}" "${TIRVO_MAGICK_RECIPE}/build.sh" "${TIRVO_MAGICK_QUANTUM}"
  OUTPUT_VARIABLE built OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The image tool could not be built (third_party/imagemagick/build.sh ended with ${rc}).")
endif()
string(REGEX REPLACE ".*\n" "" built "${built}")
file(MAKE_DIRECTORY "${MAGICK_DIR}")
file(COPY_FILE "${built}" "${MAGICK_EXE}" ONLY_IF_DIFFERENT)
# The notices of everything the tool is built from go with the program.
configure_file("${TIRVO_MAGICK_RECIPE}/NOTICES.txt" "${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt" COPYONLY)

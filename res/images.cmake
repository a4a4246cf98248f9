# orvane_images(<var> FORMATS <f>...): draws the images with res/make-images.py into
# ${CMAKE_CURRENT_BINARY_DIR}/images at build time and sets <var> to the files' full paths.
# Called from the directory whose target uses them, so the command's rule lands in that target;
# the file list comes from the script itself (--list), so there is one list of names.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(orvane_images out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FORMATS")
  set(script ${PROJECT_SOURCE_DIR}/res/make-images.py)
  list(JOIN arg_FORMATS "," formats)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/images)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  execute_process(COMMAND ${Python3_EXECUTABLE} ${script} --list --formats ${formats}
                  OUTPUT_VARIABLE names RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make-images.py --list failed (${rc})")
  endif()
  string(REPLACE "\n" ";" names "${names}")
  list(TRANSFORM names PREPEND ${dir}/ OUTPUT_VARIABLE files)
  add_custom_command(OUTPUT ${files}
                     COMMAND ${Python3_EXECUTABLE} ${script} ${dir} --formats ${formats}
                     DEPENDS ${script}
                     COMMENT "Drawing images (${formats})"
                     VERBATIM)
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

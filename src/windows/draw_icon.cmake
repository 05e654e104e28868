# Draws the program's icon from its drawing (zerbavo-icon.mvg, ImageMagick's own vector form) at
# every size Windows shows: the title bar, the Start menu, Explorer's large view.
#
# Inputs: DRAWING, OUT (the .ico to write), CONVERT (ImageMagick).
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${DRAWING} lines ENCODING UTF-8)
set(mvg "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^#")
    string(APPEND mvg "${line}\n")
  endif()
endforeach()
execute_process(
  COMMAND ${CONVERT} -size 256x256 xc:none -draw "${mvg}"
          -define icon:auto-resize=256,64,48,32,24,16 ${OUT}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the icon could not be drawn")
endif()

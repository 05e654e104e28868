# Makes one clip of the resource tree from its source file (written at configure time):
# speech by espeak-ng or a sound by sox, then 16-bit mono PCM at 44100 Hz, its silent edges cut
# and its level brought to the common loudness, so clips played one after another sound alike.
#
# Inputs: SPEC (the clip's source), OUT (the WAV to write), WORK (a scratch folder),
# ESPEAK and SOX (the programs).
cmake_minimum_required(VERSION 3.25)
include(${SPEC})  # clip_kind, clip_text

# Loudness target (RMS, dBFS) and the peak no clip may pass.
set(target_rms -20)
set(peak_ceiling -1)

file(MAKE_DIRECTORY ${WORK})
set(raw ${WORK}/raw.wav)
set(cut ${WORK}/cut.wav)
set(level ${WORK}/level.wav)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OUT}: ${ARGV0} failed (${rc}): ${err}")
  endif()
  set(run_output "${out}${err}" PARENT_SCOPE)
endfunction()

# Fixed-point arithmetic in hundredths, since CMake's math is integer only.
function(to_hundredths text var)
  if(NOT text MATCHES "^(-?)([0-9]+)\\.?([0-9]*)$")
    message(FATAL_ERROR "${OUT}: not a level: ${text}")
  endif()
  set(sign ${CMAKE_MATCH_1})
  set(whole ${CMAKE_MATCH_2})
  string(SUBSTRING "${CMAKE_MATCH_3}00" 0 2 frac)
  math(EXPR value "${whole} * 100 + 1${frac} - 100")
  if(sign)
    math(EXPR value "-${value}")
  endif()
  set(${var} ${value} PARENT_SCOPE)
endfunction()

function(from_hundredths value var)
  set(sign "")
  if(value LESS 0)
    set(sign "-")
    math(EXPR value "-${value}")
  endif()
  math(EXPR whole "${value} / 100")
  math(EXPR frac "${value} % 100 + 100")
  string(SUBSTRING ${frac} 1 2 frac)
  set(${var} "${sign}${whole}.${frac}" PARENT_SCOPE)
endfunction()

# -D: no dither, so the same source always gives the same bytes.
set(format -D -r 44100 -b 16 -c 1 -e signed-integer)

if(clip_kind STREQUAL "ar" OR clip_kind STREQUAL "en")
  # Arabic text: a ta marbuta with sukun is said as a pausal h, as a reader would at a stop.
  string(REPLACE "ةْ" "هْ" text "${clip_text}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  if(clip_kind STREQUAL "ar")
    # {…} marks an English fragment (a key's name, a Latin letter) inside Arabic speech.
    string(REGEX REPLACE "{([^}]*)}" "<voice xml:lang=\"en\" gender=\"male\">\\1</voice>" text "${text}")
    set(voice ar)
    set(speed 150)
  else()
    set(voice en-us)
    set(speed 150)
  endif()
  file(WRITE ${WORK}/text.ssml "<speak>${text}</speak>\n")
  run(${ESPEAK} -m -v ${voice} -s ${speed} -w ${raw} -f ${WORK}/text.ssml)
elseif(clip_kind STREQUAL "sound" OR clip_kind STREQUAL "loop")
  separate_arguments(effects UNIX_COMMAND "${clip_text}")
  run(${SOX} -n ${format} ${raw} ${effects})
else()
  message(FATAL_ERROR "${OUT}: unknown kind ${clip_kind}")
endif()

# Level by the sound itself, not by the silence around it.
if(clip_kind STREQUAL "loop")
  run(${SOX} ${raw} ${format} ${cut})
else()
  run(${SOX} ${raw} ${format} ${cut} silence 1 0.002 -60d reverse silence 1 0.002 -60d reverse)
endif()
run(${SOX} ${cut} -n stats)
if(NOT run_output MATCHES "Pk lev dB +(-?[0-9.]+)" )
  message(FATAL_ERROR "${OUT}: no peak level in: ${run_output}")
endif()
to_hundredths(${CMAKE_MATCH_1} peak)
if(NOT run_output MATCHES "RMS lev dB +(-?[0-9.]+)")
  message(FATAL_ERROR "${OUT}: no RMS level in: ${run_output}")
endif()
to_hundredths(${CMAKE_MATCH_1} rms)

math(EXPR gain "${target_rms} * 100 - ${rms}")
math(EXPR headroom "${peak_ceiling} * 100 - ${peak}")
if(headroom LESS gain)
  set(gain ${headroom})
endif()
from_hundredths(${gain} gain)

get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
run(${SOX} ${cut} ${format} ${level} gain ${gain})

if(clip_kind STREQUAL "loop")
  # A loop keeps its silences: they are its rhythm. It begins and ends at zero, so it repeats
  # without a click.
  file(RENAME ${level} ${OUT})
else()
  # Cut the silence at both ends (after levelling, so that the threshold is the same for every
  # clip) and fade the last and first few milliseconds, so that the cut itself does not click.
  # The end is faded while the clip runs backwards.
  run(${SOX} ${level} ${format} ${WORK}/out.wav
      silence 1 0.002 -52d reverse silence 1 0.002 -52d fade t 0.01 reverse fade t 0.003)
  file(RENAME ${WORK}/out.wav ${OUT})
endif()

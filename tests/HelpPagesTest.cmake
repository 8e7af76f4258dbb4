# Fails when the help pages (help/, compiled into the program and shown in its
# help viewer) would leave the operator at a dead end: a topic the program
# opens has no page, a link or anchor leads nowhere, a page has no title or
# no way back to the Contents, the Contents misses a page, or a page needs
# something from outside the folder.
#   cmake -DHELP_DIR=<repo>/help -P HelpPagesTest.cmake
cmake_minimum_required(VERSION 3.20)  # today's if() rules: quoted values are not variable names

# The topics the program opens by number (help menu, dialog Help buttons,
# message boxes) or by name, each shown from the page <topic>.html.
set(topics
  12036 12069 5S1B3V 5I1K3Y 3X4C7B 12936 12068 12033 0S6D8F
  12037 12058 12059 12230
  12042 12044 12045 12047 12049 12055 12056 12132 12379
  troubleshooting)
set(contents_page "12036.html")

if(NOT HELP_DIR)
  message(FATAL_ERROR "HELP_DIR not set")
endif()

file(GLOB pages RELATIVE "${HELP_DIR}" "${HELP_DIR}/*.html")
set(faults "")

foreach(t IN LISTS topics)
  if(NOT EXISTS "${HELP_DIR}/${t}.html")
    string(APPEND faults "\n  topic ${t} has no page ${t}.html")
  endif()
endforeach()

# Anchors are <a name="...">: the viewer scrolls to those.
foreach(p IN LISTS pages)
  file(READ "${HELP_DIR}/${p}" text)
  string(REGEX MATCHALL "<a name=\"[^\"]*\"" found "${text}")
  set(anchors_${p} "")
  foreach(a IN LISTS found)
    string(REGEX REPLACE "^<a name=\"([^\"]*)\"$" "\\1" a "${a}")
    list(APPEND anchors_${p} "${a}")
  endforeach()
endforeach()

foreach(p IN LISTS pages)
  file(READ "${HELP_DIR}/${p}" text)
  if(NOT text MATCHES "<title>[^<]*[^< \t\r\n][^<]*</title>")
    string(APPEND faults "\n  ${p}: no title")
  endif()
  # Everything a page shows must come from the help folder itself.
  if(text MATCHES "<(img|script|link|iframe|object)[ >]" OR text MATCHES " src=")
    string(APPEND faults "\n  ${p}: loads an image, script or other resource")
  endif()
  string(REGEX MATCHALL "href=\"[^\"]*\"" hrefs "${text}")
  set(links_to_contents FALSE)
  foreach(h IN LISTS hrefs)
    string(REGEX REPLACE "^href=\"([^\"]*)\"$" "\\1" target "${h}")
    if(target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:")
      string(APPEND faults "\n  ${p}: link outside the help: ${target}")
      continue()
    endif()
    if(target MATCHES "^([^#]*)#(.*)$")
      set(page "${CMAKE_MATCH_1}")
      set(anchor "${CMAKE_MATCH_2}")
    else()
      set(page "${target}")
      set(anchor "")
    endif()
    if(page STREQUAL "")
      set(page "${p}")
    endif()
    if(page STREQUAL contents_page)
      set(links_to_contents TRUE)
    endif()
    if(NOT page MATCHES "^[^/]+\\.html$" OR NOT EXISTS "${HELP_DIR}/${page}")
      string(APPEND faults "\n  ${p}: link to a missing page: ${target}")
    elseif(NOT anchor STREQUAL "")
      list(FIND anchors_${page} "${anchor}" at)
      if(at EQUAL -1)
        string(APPEND faults "\n  ${p}: link to a missing anchor: ${target}")
      endif()
    endif()
    if(p STREQUAL contents_page)
      list(APPEND reached "${page}")
    endif()
  endforeach()
  if(NOT p STREQUAL contents_page AND NOT links_to_contents)
    string(APPEND faults "\n  ${p}: no link back to ${contents_page}")
  endif()
endforeach()

foreach(p IN LISTS pages)
  if(NOT p STREQUAL contents_page)
    list(FIND reached "${p}" at)
    if(at EQUAL -1)
      string(APPEND faults "\n  ${contents_page} does not link to ${p}")
    endif()
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Help pages:${faults}")
endif()
list(LENGTH pages n)
message(STATUS "Help pages hold: ${n} pages checked")

# The configure-time check that game logic links no implementation library: it walks every given
# target's link libraries, and theirs in turn, and stops the configure with one line per target
# that reaches an implementation. It reads the targets as they are; it builds and changes nothing.

# What counts as an implementation: our own backends/ libraries, SDL2 and its companion libraries,
# SQLite, curl, FFmpeg's libraries, litehtml and gumbo (the web view's), in any spelling CMake may
# hold them in (imported target, -l flag or file path).
set(QM_IMPLEMENTATION_LIBRARY_PATTERNS
    "^qm_backend_"
    "SDL2"
    "[Ss][Qq][Ll][Ii][Tt][Ee]"
    "[Cc][Uu][Rr][Ll]"
    "[Ff][Ff][Mm][Pp][Ee][Gg]|av(format|codec|util)|swscale"
    "[Ll][Ii][Tt][Ee][Hh][Tt][Mm][Ll]|[Gg][Uu][Mm][Bb][Oo]")

# The link items `target` hands on: its own link libraries (for a library with sources) and those
# it passes to whoever links it, with `$<LINK_ONLY:x>` read as x and CMake's directory markers
# (`::@...`) dropped. Any other generator expression stays whole: it is matched against the
# patterns as text (so an implementation named inside one is still found) but not walked into.
function(_qm_direct_links target out)
  get_target_property(real ${target} ALIASED_TARGET)
  if(real)
    set(target ${real})
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  set(raw)
  if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${target} LINK_LIBRARIES)
    if(own)
      list(APPEND raw ${own})
    endif()
  endif()
  get_target_property(passed ${target} INTERFACE_LINK_LIBRARIES)
  if(passed)
    list(APPEND raw ${passed})
  endif()
  set(items)
  foreach(item IN LISTS raw)
    if(item MATCHES "^::@")
      continue()
    endif()
    string(REGEX REPLACE "::@\\(.*\\)$" "" item "${item}")
    while(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item "${CMAKE_MATCH_1}")
    endwhile()
    if(NOT item STREQUAL "")
      list(APPEND items "${item}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES items)
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# qm_check_no_implementation_links(TARGETS t... [FORBIDDEN regex...])
# Fails the configure, naming each target, the implementation it reaches and the chain of links
# that leads there, when any target in TARGETS links a library matching a FORBIDDEN pattern
# (default: QM_IMPLEMENTATION_LIBRARY_PATTERNS). Call it once every target is defined.
function(qm_check_no_implementation_links)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "TARGETS;FORBIDDEN")
  if(NOT arg_FORBIDDEN)
    set(arg_FORBIDDEN ${QM_IMPLEMENTATION_LIBRARY_PATTERNS})
  endif()
  set(failures)
  foreach(root IN LISTS arg_TARGETS)
    if(NOT TARGET ${root})
      message(FATAL_ERROR "link check: there is no target '${root}' to check")
    endif()
    # Breadth first, so the chain reported for a library is a shortest one.
    set(queue ${root})
    set(seen ${root})
    string(MAKE_C_IDENTIFIER "${root}" id)
    set(chain_${id} "${root}")
    while(queue)
      list(POP_FRONT queue current)
      string(MAKE_C_IDENTIFIER "${current}" id)
      set(chain "${chain_${id}}")
      _qm_direct_links(${current} deps)
      foreach(dep IN LISTS deps)
        if(dep IN_LIST seen)
          continue()
        endif()
        list(APPEND seen "${dep}")
        set(dep_chain "${chain} -> ${dep}")
        set(forbidden FALSE)
        foreach(pattern IN LISTS arg_FORBIDDEN)
          if(dep MATCHES "${pattern}")
            set(forbidden TRUE)
            break()
          endif()
        endforeach()
        if(forbidden)
          list(APPEND failures
               "${root} links the implementation library ${dep} (${dep_chain})")
        elseif(TARGET ${dep})
          string(MAKE_C_IDENTIFIER "${dep}" dep_id)
          set(chain_${dep_id} "${dep_chain}")
          list(APPEND queue "${dep}")
        endif()
      endforeach()
    endwhile()
  endforeach()
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR
            "link check: game logic must reach the outside world only through platform/ "
            "interfaces; only the app, the backends and the tests may link implementations.\n"
            "  ${text}")
  endif()
endfunction()

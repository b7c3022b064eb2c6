# Checks the app's layering from its sources (run as the "layering" test):
#   cmake -DROOT=<repository> -DWIDGET_INCLUDE_DIRS=<Qt include dirs> -P cmake/CheckLayers.cmake
# - no core file includes a widget header (Qt Widgets, Print Support, PDF Widgets) or a
#   file of the UI or the entry;
# - no include cycle between the core's folders;
# - components never include pages.
cmake_minimum_required(VERSION 3.25)

set(core_folders utils model dao mes_transport repository services state consts ai_harness host_channel rxdart)
set(ui_folders components pages widgets)
# Folders below a core folder that belong to the UI.
set(ui_subfolders ai_harness/adapters/ui)
# Folders below a core folder that stand above other core folders (document output reads
# records and app state; the model provider reaches the HTTP client), so they count as folders
# of their own in the cycle check.
set(core_subfolders utils/print utils/template ai_harness/adapters/provider)
# Includes that still close a cycle between core folders or reach from components into
# pages, each waiting on its fix ("file -> included file"); they are left out of the graph.
# Remove a line when its include is gone; any other cycle fails the check.
set(pending_includes
  # The session stop and the dictionary cache move behind interfaces the dao owns.
  "dao/sys_dao.cpp -> state/bloc_provider.h"
  "dao/sys_dao.cpp -> state/dictionary_bloc.h"
  "dao/sys_dao.cpp -> state/live_data_session.h"
  "dao/sys_dao.cpp -> state/local_bloc.h"
  "dao/sys_dao.h -> state/dictionary_bloc.h"
  # The local cache reaches the record holders through a port of its own.
  "services/local_cache/local_cache_download_rounds.cpp -> state/local_bloc.h"
  "services/local_cache/local_cache_historical_resolver.cpp -> state/local_bloc.h"
  "services/local_cache/local_cache_rebuild.cpp -> state/local_bloc.h"
  "services/local_cache/local_cache_sync_coordinator.cpp -> state/local_bloc.h"
  # The namespace catalog moves below the repository.
  "repository/local_cache/local_cache_database.h -> services/local_cache/local_cache_namespace_catalog.h"
)

set(widget_dirs)
foreach(dir IN LISTS WIDGET_INCLUDE_DIRS)
  if(dir MATCHES "/Qt(Widgets|PrintSupport|PdfWidgets)$")
    list(APPEND widget_dirs "${dir}")
  endif()
endforeach()

function(layer_of rel out_layer out_folder)
  set(layer entry)
  set(folder ".")
  if(rel MATCHES "^([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
    if(folder IN_LIST core_folders)
      set(layer core)
    elseif(folder IN_LIST ui_folders)
      set(layer ui)
    endif()
  endif()
  foreach(sub IN LISTS core_subfolders)
    string(LENGTH "${sub}/" n)
    string(SUBSTRING "${rel}" 0 ${n} head)
    if(head STREQUAL "${sub}/")
      set(folder "${sub}")
    endif()
  endforeach()
  foreach(sub IN LISTS ui_subfolders)
    string(LENGTH "${sub}/" n)
    string(SUBSTRING "${rel}" 0 ${n} head)
    if(head STREQUAL "${sub}/")
      set(layer ui)
    endif()
  endforeach()
  set(${out_layer} ${layer} PARENT_SCOPE)
  set(${out_folder} ${folder} PARENT_SCOPE)
endfunction()

set(errors)
set(nodes)
file(GLOB_RECURSE files RELATIVE "${ROOT}/app" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
foreach(rel IN LISTS files)
  layer_of("${rel}" layer folder)
  file(STRINGS "${ROOT}/app/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    if(kind STREQUAL "<")
      if(NOT layer STREQUAL "core")
        continue()
      endif()
      set(widget OFF)
      if(target MATCHES "^Qt(Widgets|PrintSupport|PdfWidgets)/")
        set(widget ON)
      else()
        foreach(dir IN LISTS widget_dirs)
          if(EXISTS "${dir}/${target}")
            set(widget ON)
          endif()
        endforeach()
      endif()
      if(widget)
        list(APPEND errors "app/${rel}: a core file includes the widget header <${target}>")
      endif()
      continue()
    endif()
    if(NOT EXISTS "${ROOT}/app/${target}")
      continue()
    endif()
    if("${rel} -> ${target}" IN_LIST pending_includes)
      continue()
    endif()
    layer_of("${target}" target_layer target_folder)
    if(layer STREQUAL "core" AND NOT target_layer STREQUAL "core")
      list(APPEND errors "app/${rel}: a core file includes \"${target}\" of the ${target_layer}")
    endif()
    if(folder STREQUAL "components" AND target_folder STREQUAL "pages")
      list(APPEND errors "app/${rel}: a component includes the page \"${target}\"")
    endif()
    if(layer STREQUAL "core" AND target_layer STREQUAL "core" AND NOT folder STREQUAL target_folder)
      list(APPEND nodes ${folder})
      list(APPEND out_${folder} ${target_folder})
      list(APPEND why_${folder}_${target_folder} "app/${rel} includes \"${target}\"")
    endif()
  endforeach()
endforeach()

# Folders each core folder reaches through includes.
list(REMOVE_DUPLICATES nodes)
foreach(node IN LISTS nodes)
  list(REMOVE_DUPLICATES out_${node})
endforeach()
foreach(node IN LISTS nodes)
  set(reach ${out_${node}})
  set(frontier ${out_${node}})
  while(frontier)
    set(next)
    foreach(n IN LISTS frontier)
      foreach(m IN LISTS out_${n})
        if(NOT m IN_LIST reach)
          list(APPEND reach ${m})
          list(APPEND next ${m})
        endif()
      endforeach()
    endforeach()
    set(frontier ${next})
  endwhile()
  set(reach_${node} ${reach})
endforeach()
# An edge a -> b closes a cycle when b reaches a.
foreach(a IN LISTS nodes)
  foreach(b IN LISTS out_${a})
    if(a IN_LIST reach_${b})
      list(JOIN why_${a}_${b} "; " why)
      list(APPEND errors "include cycle between core folders: ${a} -> ${b} (${why})")
    endif()
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Layering holds")

# Lays the node tests of SOURCE out in DESTINATION and installs the packages
# their lockfile pins with `npm ci`, again only when the lockfile changed.
# Run as a test fixture (cmake -P), so that the build itself downloads nothing.
foreach(var SOURCE DESTINATION NPM)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "npm_ci.cmake needs -D${var}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${DESTINATION})
set(installed_lock ${DESTINATION}/node_modules/.vorn-installed-lock.json)
set(fresh TRUE)
if(EXISTS ${installed_lock})
  file(SHA256 ${installed_lock} installed_hash)
  file(SHA256 ${SOURCE}/package-lock.json wanted_hash)
  if(installed_hash STREQUAL wanted_hash)
    set(fresh FALSE)
  endif()
endif()

file(GLOB test_files ${SOURCE}/*.mjs)
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json ${test_files} DESTINATION ${DESTINATION})

if(fresh)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts
                  WORKING_DIRECTORY ${DESTINATION} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${DESTINATION} (${status})")
  endif()
  file(COPY_FILE ${SOURCE}/package-lock.json ${installed_lock})
endif()

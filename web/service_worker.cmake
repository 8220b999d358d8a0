# Writes the site's service worker: the list of the site's files, and a cache name made from a
# hash of all of them, so that any change to any file is a new build.
# Usage: cmake -Dsite=DIR -Dtemplate=service_worker.js.in -P service_worker.cmake
file(GLOB_RECURSE site_files RELATIVE ${site} ${site}/*)
list(REMOVE_ITEM site_files sw.js)
list(SORT site_files)
set(hashes "")
set(FILES "\"./\"")
foreach(name ${site_files})
  file(SHA256 ${site}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND FILES ", \"${name}\"")
endforeach()
string(SHA256 build_hash "${hashes}")
string(SUBSTRING ${build_hash} 0 16 BUILD_ID)
configure_file(${template} ${site}/sw.js @ONLY)

# Writes the site's service worker: the site's files, each with its SHA-256, and a cache name made
# from all of them, so that any change to any file is a new build.
# Usage: cmake -Dsite=DIR -Dtemplate=service_worker.js.in -P service_worker.cmake
file(GLOB_RECURSE site_files RELATIVE ${site} ${site}/*)
list(REMOVE_ITEM site_files sw.js)
list(SORT site_files)
set(hashes "")
file(SHA256 ${site}/index.html index_hash)
set(FILES "\n  \"./\": \"${index_hash}\"")
foreach(name ${site_files})
  file(SHA256 ${site}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND FILES ",\n  \"${name}\": \"${hash}\"")
endforeach()
string(SHA256 build_hash "${hashes}")
string(SUBSTRING ${build_hash} 0 16 BUILD_ID)
configure_file(${template} ${site}/sw.js @ONLY)

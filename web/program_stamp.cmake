# Writes into the program's JavaScript the SHA-256 of the WebAssembly it was linked with, which the
# page checks before it runs the two together: a stale copy of either is another build's.
# Usage: cmake -Dsite=DIR -P program_stamp.cmake   (again after a change to the WebAssembly)
file(SHA256 ${site}/sampler8.wasm hash)
file(READ ${site}/sampler8.js program)
string(REGEX REPLACE "Module\\[\"wasmSha256\"\\]=\"[0-9a-f]*\"" "Module[\"wasmSha256\"]=\"${hash}\"" stamped "${program}")
if(stamped STREQUAL program AND NOT program MATCHES "${hash}")
  message(FATAL_ERROR "sampler8.js has no place for the WebAssembly's hash")
endif()
file(WRITE ${site}/sampler8.js "${stamped}")

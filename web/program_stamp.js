// Filled in after the link with the SHA-256 of the WebAssembly linked with this code.
Module["wasmSha256"]="";

# Makes the worker script: the emscripten module and worker.js inside one
# function, whose source text the page turns into a Blob URL.
# Usage: cmake -DMODULE=primora_wasm.js -DWORKER=worker.js -DOUTPUT=primora-worker.js -P wrap_worker.cmake
file(READ "${MODULE}" module_text)
file(READ "${WORKER}" worker_text)
file(WRITE "${OUTPUT}" "// The worker of primora's page, built from the library; started from its source text.\n")
file(APPEND "${OUTPUT}" "function primoraWorker() {\n")
file(APPEND "${OUTPUT}" "${module_text}")
file(APPEND "${OUTPUT}" "\n${worker_text}")
file(APPEND "${OUTPUT}" "}\n")

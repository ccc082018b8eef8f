# Wraps the core, its calls and the worker's side in one function,
# morsenotesWorker(textFont), whose source the page turns into a Blob worker
# called with the text font's outlines: a page opened from file:// can fetch
# no script, but it can read a function's own text.
# cmake -DCORE=... -DCALLS=... -DWORKER=... -DOUT=... -P assemble_worker.cmake
file(READ "${CORE}" core)
file(READ "${CALLS}" calls)
file(READ "${WORKER}" worker)
file(WRITE "${OUT}" "function morsenotesWorker(textFont) {\n${core}\n${calls}\n${worker}\n}\n")

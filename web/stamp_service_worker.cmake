# Puts before the service worker the name of its cache, the build's version
# and a hash of the page's files and of the worker itself, and the names of
# the files it keeps.
# cmake -DVERSION=... -DFOLDER=... -DFILES=a,b -DWORKER=... -DOUT=... -P stamp_service_worker.cmake
string(REPLACE "," ";" files "${FILES}")
file(SHA256 "${WORKER}" hash)
set(hashes "service-worker.js ${hash}\n")
set(names "")
foreach(name ${files})
  file(SHA256 "${FOLDER}/${name}" hash)
  string(APPEND hashes "${name} ${hash}\n")
  list(APPEND names "\"${name}\"")
endforeach()
string(SHA256 hash "${hashes}")
string(SUBSTRING "${hash}" 0 16 hash)
list(JOIN names ", " names)
file(READ "${WORKER}" worker)
file(WRITE "${OUT}"
  "const CACHE = \"morsenotes-${VERSION}-${hash}\";\nconst FILES = [${names}];\n${worker}")

// Keeps the page's files, one build's whole set, in a cache named by the
// build's version and the hash of the files, and answers from it first: the
// page and its core are always of one build, and open with no network. A new
// build's worker differs in that name, so the browser installs it, it fills a
// cache of its own, and the old cache goes. The build puts CACHE and FILES
// before this.
"use strict";

const SCOPE = new URL(self.registration.scope);
const CACHE_NAME = CACHE + " " + SCOPE.href;

// The files come past the browser's HTTP cache, which may still hold the old
// build's. The page fetches none of its files once it has loaded, so a page
// of the old build that is open loses nothing when the new worker takes over
// at once.
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE_NAME)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

// Only the caches of this page's own scope; another page of the origin keeps
// its own.
self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name !== CACHE_NAME && name.startsWith("morsenotes-")
              && name.endsWith(" " + SCOPE.href))
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== SCOPE.origin
      || !url.pathname.startsWith(SCOPE.pathname)) {
    return;
  }
  const file = url.pathname.slice(SCOPE.pathname.length) || "index.html";
  if (!FILES.includes(file)) {
    return;
  }
  event.respondWith(caches.open(CACHE_NAME)
    .then((cache) => cache.match(new URL(file, SCOPE)))
    .then((kept) => kept || fetch(event.request)));
});

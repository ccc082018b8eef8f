// Served from a web server, the page keeps its files in a service worker's
// cache and opens offline; from file:// it has none and loads as it is.
"use strict";

if ((location.protocol === "https:" || location.protocol === "http:")
    && "serviceWorker" in navigator) {
  window.addEventListener("load", () => {
    // A page whose files cannot be kept still works online.
    navigator.serviceWorker.register("service-worker.js").catch(() => {});
  });
}

// Served from a web server, the page keeps its files in a service worker's
// cache and opens offline, and its manifest lets it be installed; from
// file://, which can fetch neither, it loads as it is.
"use strict";

if ((location.protocol === "https:" || location.protocol === "http:")
    && "serviceWorker" in navigator) {
  const manifest = document.createElement("link");
  manifest.rel = "manifest";
  manifest.href = "manifest.webmanifest";
  document.head.append(manifest);
  window.addEventListener("load", () => {
    // A page whose files cannot be kept still works online.
    navigator.serviceWorker.register("service-worker.js").catch(() => {});
  });
}

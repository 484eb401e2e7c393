// SPDX-License-Identifier: MIT
// Kvelt's service worker: keeps the page's files so that a second visit
// plays with no network. script/web writes each file's content hash into
// FILES, so a new build is a new worker with a cache of its own: a file is
// never served from a cache made for other contents. Files are served from
// the cache first, anything else from the network as if there were no
// worker.
'use strict';

const FILES = {/* FILES */};
const CACHE = 'kvelt-/* VERSION */';
const scope = new URL(self.registration.scope);

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Each file fetched past the browser's HTTP cache, and checked against
    // its hash, so that a stale copy from a proxy is not kept as this
    // build's.
    return Promise.all(Object.keys(FILES).map(function (name) {
      return fetch(new Request(name, {cache: 'reload'})).then(function (answer) {
        if (!answer.ok) throw new Error(name + ': ' + answer.status);
        return answer.clone().arrayBuffer().then(function (bytes) {
          return crypto.subtle.digest('SHA-256', bytes);
        }).then(function (digest) {
          const hex = Array.from(new Uint8Array(digest), b => b.toString(16).padStart(2, '0')).join('');
          if (hex !== FILES[name]) throw new Error(name + ': not the contents of this build');
          return cache.put(new URL(name, scope).href, answer);
        });
      });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

// The caches of other builds go once this one is in charge.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(n => n.startsWith('kvelt-') && n !== CACHE).map(n => caches.delete(n)));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  // The folder itself is its index.html.
  const key = url.href === scope.href ? new URL('index.html', scope).href : url.href;
  const name = key.startsWith(scope.href) ? key.slice(scope.href.length) : null;
  if (name === null || !(name in FILES)) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key).then(function (kept) { return kept || fetch(request); });
  }));
});

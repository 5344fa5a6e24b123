// The offline cache: every file of the page, the engine and its book, stored
// at install under a name that changes with their contents (the build writes
// the version and the list), and served from there first. A new build
// installs beside the old one, fetching past the browser's HTTP cache (which
// may still hold the old files), and waits until the page asks it to take
// over ("A new version is ready"); the old cache goes then.
const VERSION = '__VERSION__';
const FILES = __FILES__;
const CACHE = `tavik-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('tavik-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// Cache first, then the network; a page address with a query or a hash is
// still the page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then(async (cache) => {
      const hit = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
      return hit || fetch(request);
    }),
  );
});

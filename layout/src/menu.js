// The compact form's script, written once for the whole site: it puts the
// menu into the page and loads the page's history list. The program appends
// the arguments: the menu's pieces, the markers of a closed
// and an open folder, their hidden classes, and the mark of the page's own
// entry. A piece is static text, or a number: -1 for the place of a page
// entry's mark, 2k for the marker and 2k+1 for the hidden class of a folder
// of key k. The page's script element names the keys of the folders open on
// it (data-open) and the number of its own entry (data-entry, empty for
// none). The menu is put in place of the script element while the page is
// parsed, so the page's later scripts find it as if it had been written there.
(function (parts, marker, hidden, mark) {
  const script = document.currentScript;
  const open = new Set(JSON.parse(script.dataset.open || '[]'));
  const entry = script.dataset.entry === '' ? -1 : Number(script.dataset.entry);
  const out = [];
  let entries = 0;
  for (const part of parts) {
    if (typeof part === 'string') {
      out.push(part);
    } else if (part < 0) {
      if (entries++ === entry) out.push(mark);
    } else {
      const state = open.has(part >> 1) ? 1 : 0;
      out.push(part & 1 ? hidden[state] : marker[state]);
    }
  }
  script.insertAdjacentHTML('beforebegin', out.join(''));
  script.remove();

  // The history list, written once for the file, is fetched from its plain
  // page (data-src of the list) once the page is parsed; the entry of the
  // version shown (data-current) gets the mark the history entries carry in
  // the default form.
  document.addEventListener('DOMContentLoaded', function () {
    const list = document.querySelector('#history ul[data-src]');
    if (!list) return;
    fetch(list.dataset.src).then(function (response) {
      if (!response.ok) throw new Error('history ' + response.status);
      return response.text();
    }).then(function (text) {
      const entries = new DOMParser().parseFromString(text, 'text/html').getElementById('history-list');
      if (!entries) return;
      const items = document.createDocumentFragment();
      Array.from(entries.children).forEach(function (item) { items.appendChild(document.importNode(item, true)); });
      list.replaceChildren(items);
      const shown = list.children[Number(list.dataset.current)];
      const link = shown && shown.querySelector('a');
      if (link) link.setAttribute('aria-current', 'page');
    }).catch(function () {});
  });
})

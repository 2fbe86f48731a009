// The menu of the compact form's pages, written once for the whole site; the
// program appends the arguments: the menu's pieces, the markers of a closed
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
})

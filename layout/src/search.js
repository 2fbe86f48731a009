// The search of every page, run once the box is first used (search.js holds
// the library above this). The index lies in parts below /search-index/
// (docs/search.md): a query fetches the words of its words' first letters,
// the postings of the words it matches and the field lengths of the pages
// these hold, and the library ranks them exactly as it would rank the whole
// index. A result shows its page's first match in context, the matched words
// marked, and links the section that holds it.
(function () {
  'use strict';
  const input = document.getElementById('search-input');
  const list = document.getElementById('search-results');
  const status = document.getElementById('search-status');
  const more = document.getElementById('search-more');
  if (!input || !list || !status || !more || typeof MiniSearch === 'undefined') return;

  const OPTIONS = {
    fields: ['t', 'h', 'b'],
    storeFields: [],
    searchOptions: { boost: { t: 3, h: 2 }, prefix: true, fuzzy: 0.2, combineWith: 'AND' }
  };
  const MAX_FUZZY = 6;   // the library's bound on the edit distance
  const SHOWN = 10;      // results shown at first, and added by each "more"
  // Typing is searched once the keys pause this long; three times as long
  // for a query of one or two letters, whose prefix matches are many.
  const QUIET_MS = 80;
  const EXCERPT = 160;   // characters of text around a match
  const tokenize = MiniSearch.getDefault('tokenize');
  const processTerm = MiniSearch.getDefault('processTerm');
  // A word as the library's tokenizer cuts text into words.
  const WORD = /[^\n\r\p{Z}\p{P}]+/gu;

  // Every file is fetched once; a failed one is forgotten, so it is asked
  // for again by the next query.
  const files = new Map();
  function get(path) {
    let file = files.get(path);
    if (!file) {
      file = fetch('/search-index/' + path).then(function (response) {
        if (!response.ok) throw new Error(path + ': ' + response.status);
        return response.json();
      });
      file.catch(function () { files.delete(path); });
      files.set(path, file);
    }
    return file;
  }
  const parts = new Map();
  function postings(n) {
    let part = parts.get(n);
    if (!part) {
      part = get('terms/' + n + '.json').then(function (entries) { return new Map(entries); });
      part.catch(function () { parts.delete(n); });
      parts.set(n, part);
    }
    return part;
  }

  // Whether the edit distance of a and b is at most max, counted in UTF-16
  // units as the library counts it.
  function within(a, b, max) {
    if (Math.abs(a.length - b.length) > max) return false;
    let prev = [];
    for (let j = 0; j <= b.length; j++) prev.push(j);
    for (let i = 1; i <= a.length; i++) {
      const row = [i];
      let least = i;
      for (let j = 1; j <= b.length; j++) {
        const d = Math.min(prev[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1), prev[j] + 1, row[j - 1] + 1);
        row.push(d);
        if (d < least) least = d;
      }
      if (least > max) return false;
      prev = row;
    }
    return prev[b.length] <= max;
  }

  // The query's words, split and folded as the library does.
  function wordsOf(query) {
    return new Set(tokenize(query).flatMap(function (t) { return processTerm(t); })
      .filter(function (t) { return !!t; }));
  }

  // The file of words of q's first letter, named after the letter; -1 when
  // no word begins with it.
  function wordFile(head, q) {
    const letter = q.codePointAt(0);
    let lo = 0, hi = head.words.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (head.words[mid] === letter) return letter;
      if (head.words[mid] < letter) lo = mid + 1;
      else hi = mid - 1;
    }
    return -1;
  }

  // The words of the index that the query's word q finds, each with the
  // name of its part of postings: q itself, the words it begins, and the
  // words within its fuzzy distance among those of its first letter.
  async function matches(head, q) {
    const file = wordFile(head, q);
    if (file < 0) return [];
    const runs = await get('words/' + file + '.json');
    const max = Math.min(MAX_FUZZY, Math.round(q.length * OPTIONS.searchOptions.fuzzy));
    const found = [];
    for (const run of runs) {
      for (let k = 1; k < run.length; k++) {
        const word = run[k];
        if (word.startsWith(q) || (max > 0 && within(q, word, max))) found.push([run[0], word]);
      }
    }
    return found;
  }

  // The files of words of the query's first letters, small, fetched as soon
  // as a word's first letter is typed, ahead of the pause that searches.
  function prefetch(query) {
    get('index.json').then(function (head) {
      for (const q of wordsOf(query)) {
        const file = wordFile(head, q);
        if (file >= 0) get('words/' + file + '.json').catch(function () {});
      }
    }, function () {});
  }

  // Every page that matches the query, best first, as the library ranks them.
  async function rank(query) {
    const head = await get('index.json');
    const words = wordsOf(query);
    if (words.size === 0) return [];
    const found = (await Promise.all(Array.from(words, function (q) { return matches(head, q); }))).flat();
    const numbers = Array.from(new Set(found.map(function (f) { return f[0]; })));
    const loaded = new Map();
    (await Promise.all(numbers.map(postings))).forEach(function (part, k) { loaded.set(numbers[k], part); });
    const index = new Map();
    const pages = new Set();
    for (const [n, word] of found) {
      const data = loaded.get(n).get(word);
      if (!data || index.has(word)) continue;
      index.set(word, data);
      for (const field in data) for (const id in data[field]) pages.add(Number(id));
    }
    const blocks = Array.from(new Set(Array.from(pages, function (id) { return Math.floor(id / head.docsPerBlock); })));
    const lengths = new Map();
    (await Promise.all(blocks.map(function (b) { return get('docs/' + b + '.json'); })))
      .forEach(function (block, k) { lengths.set(blocks[k], block); });
    const documentIds = {}, fieldLength = {};
    for (const id of pages) {
      documentIds[id] = id;
      fieldLength[id] = lengths.get(Math.floor(id / head.docsPerBlock))[id];
    }
    const engine = MiniSearch.loadJS(Object.assign({}, head.library, {
      documentIds: documentIds, fieldLength: fieldLength, index: Array.from(index)
    }), OPTIONS);
    return engine.search(query);
  }

  // `text` with every word of `terms` inside <mark>.
  function marked(text, terms) {
    const out = document.createDocumentFragment();
    let at = 0;
    for (const m of text.matchAll(WORD)) {
      if (!terms.has(processTerm(m[0]))) continue;
      if (m.index > at) out.append(text.slice(at, m.index));
      const mark = document.createElement('mark');
      mark.textContent = m[0];
      out.append(mark);
      at = m.index + m[0].length;
    }
    if (at < text.length) out.append(text.slice(at));
    return out;
  }

  // A section [id, heading, text] as one text: its heading, then its text.
  function sectionText(section) {
    return section[1] && section[2] ? section[1] + ' – ' + section[2] : section[1] || section[2];
  }

  // Where the page's first match lies: the section (its id) and its text
  // with the match's offset; the page's start when only its title matches.
  function firstMatch(record, terms) {
    for (const section of record.s) {
      const text = sectionText(section);
      for (const m of text.matchAll(WORD)) {
        if (terms.has(processTerm(m[0]))) return { id: section[0], text: text, at: m.index };
      }
    }
    const start = record.s.find(sectionText);
    return { id: '', text: start ? sectionText(start) : '', at: 0 };
  }

  // About EXCERPT characters of `text` around offset `at`, cut at spaces.
  function excerpt(text, at) {
    let start = Math.max(0, at - EXCERPT / 3);
    if (start > 0) {
      const space = text.indexOf(' ', start);
      start = space >= 0 && space < at ? space + 1 : start;
    }
    let end = Math.min(text.length, start + EXCERPT);
    if (end < text.length) {
      const space = text.lastIndexOf(' ', end);
      if (space > at) end = space;
    }
    // Never half a character: a surrogate pair stays whole.
    if (start > 0 && /[\uDC00-\uDFFF]/.test(text[start])) start++;
    if (end < text.length && /[\uD800-\uDBFF]/.test(text[end - 1])) end--;
    return (start > 0 ? '…' : '') + text.slice(start, end) + (end < text.length ? '…' : '');
  }

  function entry(record, result) {
    const terms = new Set(result.terms);
    const at = firstMatch(record, terms);
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = at.id ? record.l + '#' + encodeURIComponent(at.id) : record.l;
    link.className = 'block px-2 py-1 rounded hover:bg-gray-300 focus:bg-gray-300';
    const title = document.createElement('span');
    title.className = 'block font-semibold';
    title.append(marked(record.t, terms));
    const text = document.createElement('span');
    text.className = 'block text-gray-600';
    text.append(marked(excerpt(at.text, at.at), terms));
    link.append(title, text);
    item.append(link);
    return item;
  }

  let asked = 0;     // the number of the latest query; answers to older ones are dropped
  let ranked = [];   // the latest query's results
  let timer = null;

  function reset(text) {
    list.replaceChildren();
    list.classList.add('hidden');
    more.classList.add('hidden');
    status.textContent = text;
  }
  async function showMore(mine) {
    const next = ranked.slice(list.children.length, list.children.length + SHOWN);
    const records = await Promise.all(next.map(function (r) { return get('pages/' + r.id + '.json'); }));
    if (mine !== asked) return;
    records.forEach(function (record, k) { list.append(entry(record, next[k])); });
    list.classList.toggle('hidden', list.children.length === 0);
    more.classList.toggle('hidden', list.children.length >= ranked.length);
    status.textContent = ranked.length === 0 ? 'Keine Treffer' : ranked.length + ' Treffer';
  }
  async function update() {
    clearTimeout(timer);
    const mine = ++asked;
    const query = input.value.trim();
    if (query === '') return reset('');
    try {
      const found = await rank(query);
      if (mine !== asked) return;
      ranked = found;
      list.replaceChildren();
      await showMore(mine);
    } catch (e) {
      if (mine === asked) reset('Die Suche ist nicht verfügbar.');
    }
  }
  function schedule() {
    clearTimeout(timer);
    if (input.value.trim() === '') {
      update();
      return;
    }
    prefetch(input.value);
    timer = setTimeout(update, input.value.trim().length < 3 ? 3 * QUIET_MS : QUIET_MS);
  }

  function links() { return Array.from(list.querySelectorAll('a')); }
  input.addEventListener('input', schedule);
  input.addEventListener('keydown', function (e) {
    const all = links();
    if (e.key === 'ArrowDown' && all.length) {
      e.preventDefault();
      all[0].focus();
    } else if (e.key === 'Enter' && all.length) {
      e.preventDefault();
      all[0].click();
    } else if (e.key === 'Escape' && input.value !== '') {
      e.stopPropagation();
      input.value = '';
      update();
    }
  });
  list.addEventListener('keydown', function (e) {
    const all = links();
    const at = all.indexOf(document.activeElement);
    if (e.key === 'ArrowDown' && at >= 0) {
      e.preventDefault();
      all[Math.min(at + 1, all.length - 1)].focus();
    } else if (e.key === 'ArrowUp' && at >= 0) {
      e.preventDefault();
      (at === 0 ? input : all[at - 1]).focus();
    } else if (e.key === 'Escape') {
      e.stopPropagation();
      input.focus();
    }
  });
  more.addEventListener('click', function () {
    const first = list.children.length;
    showMore(asked).then(function () {
      const added = links()[first];
      if (added) added.focus();
    }, function () { reset('Die Suche ist nicht verfügbar.'); });
  });

  // The head is fetched ahead of the first word; what was typed while this
  // script loaded is searched once the keys pause.
  get('index.json').catch(function () { reset('Die Suche ist nicht verfügbar.'); });
  if (input.value.trim() !== '') schedule();
})();

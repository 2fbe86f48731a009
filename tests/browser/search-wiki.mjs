// Writes the wiki the search test runs on (generated with --no-git):
// 43 pages that share one word, a page whose rare words stand under a
// heading with an id of its own deep in its text and under a Markdown
// heading, and a page whose word stands only in its title.
// Usage: node search-wiki.mjs FOLDER
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder] = process.argv.slice(2);
const put = (name, text) => {
  mkdirSync(join(folder, name, '..'), { recursive: true });
  writeFileSync(join(folder, name), text);
};

const filler = 'Ein Absatz ohne das gesuchte Wort, damit der Treffer weit hinten steht. '.repeat(6);
for (let k = 1; k <= 43; k++) {
  const n = String(k).padStart(2, '0');
  put(`seiten/seite-${n}.md`, `title: Seite ${n}\n---\n\nDie Seite ${n} hat etwas gemeinsam mit den anderen.\n`);
}
put('anleitung.md', `title: Anleitung\n---\n\nAm Anfang steht eine Einleitung. ${filler}\n\n` +
    '<h2 id="installation">Installation</h2>\n\n' +
    `${filler}Danach kommt der Zebrafisch ins Becken, und der Zebrafisch schwimmt. ${filler}\n\n` +
    '## Pflege im Winter\n\nWasser wechseln, Algenkratzer benutzen.\n');
put('quartalsbericht.md', 'title: Quartalsbericht\n---\n\nZahlen und Tabellen des letzten Vierteljahres.\n');

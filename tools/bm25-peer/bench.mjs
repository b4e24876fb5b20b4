// Builds a wink-bm25-text-search index over already tokenised pages and searches it, once per
// question, as the comparison peer of local_retrieval_bench. Reads the JSON file that the bench
// writes ({"pages": [{"page": n, "tokens": [...]}], "questions": [[...distinct tokens]]}) and
// prints one JSON line: {"millisPerQuestion": [median per question], "top": [[pages]]}.
//
//   node tools/bm25-peer/bench.mjs <input.json> [rounds]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const bm25 = require('wink-bm25-text-search');

const [file, roundsText = '5'] = process.argv.slice(2);
const input = JSON.parse(readFileSync(file, 'utf8'));
const rounds = Math.max(1, Number(roundsText));

// The tokens arrive as arrays for pages and one space-joined string for a question (search takes
// a string): the peer does no tokenising of its own.
const asTokens = (value) => (typeof value === 'string' ? (value === '' ? [] : value.split(' ')) : value);

function answer(question) {
  const engine = bm25();
  engine.defineConfig({ fldWeights: { body: 1 }, bm25Params: { k1: 1.2, b: 0.75, k: 1 } });
  engine.definePrepTasks([asTokens]);
  for (const page of input.pages) engine.addDoc({ body: page.tokens }, page.page);
  engine.consolidate();
  return engine.search(question.join(' '), 12).map(([id]) => Number(id));
}

// One warm-up round for the JIT, then the timed rounds.
const top = input.questions.map(answer);
const times = input.questions.map(() => []);
for (let round = 0; round < rounds; round += 1) {
  input.questions.forEach((question, i) => {
    const before = process.hrtime.bigint();
    answer(question);
    times[i].push(Number(process.hrtime.bigint() - before) / 1e6);
  });
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(JSON.stringify({ millisPerQuestion: times.map(median), top }));

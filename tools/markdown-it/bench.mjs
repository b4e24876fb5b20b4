// Times markdown-it's parse (block and inline tokens, no rendering) of one answer file and prints
// one JSON line: {"bytes": n, "millisPerParse": t, "tokens": k}.
//
//   node tools/markdown-it/bench.mjs <answer.md> [min-seconds]
import { readFileSync } from 'node:fs';
import MarkdownIt from 'markdown-it';

const [file, minSeconds = '1'] = process.argv.slice(2);
const text = readFileSync(file, 'utf8');
const md = new MarkdownIt();

let tokens = md.parse(text, {}).length;
const budget = BigInt(Math.round(Number(minSeconds) * 1e9));
const times = [];
const start = process.hrtime.bigint();
while (process.hrtime.bigint() - start < budget || times.length < 5) {
  const before = process.hrtime.bigint();
  tokens = md.parse(text, {}).length;
  times.push(Number(process.hrtime.bigint() - before) / 1e6);
}
times.sort((a, b) => a - b);
console.log(JSON.stringify({ bytes: text.length, millisPerParse: times[Math.floor(times.length / 2)], tokens }));
